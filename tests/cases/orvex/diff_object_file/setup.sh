. "$(dirname "$0")/../../../e2e/samples_library.sh"
cp "$(dirname "$0")"/../../../../samples/blink.obj .
