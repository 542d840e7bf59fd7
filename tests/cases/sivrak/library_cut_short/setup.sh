. "$(dirname "$0")/../../../e2e/samples_library.sh"
head -c 300 all.lib > cut.lib
