. "$(dirname "$0")/../../../e2e/samples_library.sh"
# A page after the last module, which no area holds.
head -c 256 /dev/zero >> all.lib
