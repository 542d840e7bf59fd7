. "$(dirname "$0")/../../../e2e/samples_library.sh"
cp "$(dirname "$0")"/../../../../samples/uart.obj uart.obj && cp uart.obj uart_copy.obj
