. "$(dirname "$0")/../../../e2e/samples_library.sh"
# Three bytes past the last page: the length is the first thing found.
printf 'abc' >> all.lib
