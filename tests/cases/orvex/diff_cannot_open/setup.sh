. "$(dirname "$0")/../../../e2e/samples_library.sh"
