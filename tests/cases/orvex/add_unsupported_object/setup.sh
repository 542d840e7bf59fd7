. "$(dirname "$0")/../../../e2e/samples_library.sh"
printf 'not an object file\n' > notes.txt
