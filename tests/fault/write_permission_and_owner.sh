#!/usr/bin/env bash
# A file that orvex replaces (the library, or a module that --extract
# writes) is replaced only where opening it for writing would have
# succeeded, and never changes hands: a file that the user may not write
# (mode 0444) is refused, another user's file keeps its owner and group
# (given to the new file where the user may, else written in place), and a
# module that cannot be made in its folder, or not put in the place of
# another user's link in a shared folder, is said so. Runs
# as root and as the user nobody (setpriv); where that cannot be done, the
# test exits 77, which CTest reports as skipped, never as passed.
#
#   write_permission_and_owner.sh ORVEX MKOBJ
set -u
orvex_built=$1
mkobj=$2
skip() { echo "SKIPPED: $*"; exit 77; }
[ "$(id -u)" -eq 0 ] || skip "needs root to make files of another user"
command -v setpriv >/dev/null 2>&1 || skip "no setpriv on this machine"
id nobody >/dev/null 2>&1 || skip "no user nobody"
getent group daemon >/dev/null 2>&1 || skip "no group daemon"
other="$(id -u nobody):$(id -g nobody)"
setpriv --reuid=nobody --regid="$(id -g nobody)" --clear-groups true 2>/dev/null || skip "setpriv cannot run as nobody here"

source "$(dirname "$0")/objects.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
chmod 0755 "$work"
cd "$work" || exit 2
failed=0
complain() { echo "FAIL: $*"; failed=1; }
banner='Orvex object module library builder'

# The tool where every user may run it, one module and its library.
cp "$orvex_built" orvex && chmod 0755 orvex
make_object in.obj ALPHA AA 2
chmod 0644 in.obj
./orvex new.lib in.obj 2>/dev/null || { echo "cannot build new.lib"; exit 2; }
# What stands at the name before: a (damaged) old library, which a build
# may replace.
printf '\340older' > old.ref

run_as() {
  local who=$1
  shift
  # nobody may not write the caller's own TMPDIR (a private folder of the
  # test run); the tool's temporary files have no name, so /tmp keeps none.
  if [ "$who" = root ]; then "$@"; else
    TMPDIR=/tmp setpriv --reuid=nobody --regid="$(id -g nobody)" --clear-groups -- "$@"
  fi
}

# who runs | folder owner and mode | file owner and mode (- -: no file;
# link: a symbolic link to old.ref) | what runs | status | the message
# after the banner | what the file holds after (-: no file) | its owner
# after
cases=(
  "nobody|nobody 0755|nobody 0444|build|1|can't create lib.lib|old.ref|nobody"
  "root|root 0755|nobody 0644|build|0||new.lib|nobody"
  "nobody|root 0777|root 0666|build|0||new.lib|root"
  "nobody|root 1777|root 0666|build|0||new.lib|root"
  "root|root 0755|root:daemon 0644|build|0||new.lib|root:daemon"
  "root|root 0755|nobody:root 0644|build|0||new.lib|nobody:root"
  "nobody|nobody 0755|nobody 0444|extract|1|ALPHA.obj is a folder, a device or a file you may not write; nothing was written.|old.ref|nobody"
  "root|root 0755|nobody 0644|extract|0||in.obj|nobody"
  "nobody|root 0777|root 0666|extract|0||in.obj|root"
  "nobody|root 0755|- -|extract|1|can't write ALPHA.obj: Permission denied|-|-"
  "nobody|root 1777|root link|extract|1|can't write ALPHA.obj: Operation not permitted|old.ref|root"
)
# root, nobody, root as the user with the group daemon (the same user,
# another group), or nobody with the group root (another user, the same
# group).
owner_of() {
  case $1 in
    root) echo 0:0 ;;
    root:daemon) echo "0:$(getent group daemon | cut -d: -f3)" ;;
    nobody:root) echo "$(id -u nobody):0" ;;
    *) echo "$other" ;;
  esac
}
for case in "${cases[@]}"; do
  IFS='|' read -r who folder_spec file_spec what want_status message want_bytes want_owner <<< "$case"
  read -r folder_owner folder_mode <<< "$folder_spec"
  read -r file_owner file_mode <<< "$file_spec"
  label="$who, $what, folder $folder_spec, file $file_spec"
  rm -rf at && mkdir at
  if [ "$what" = build ]; then file=at/lib.lib; else file=at/ALPHA.obj; fi
  if [ "$file_mode" = link ]; then
    ln -s ../old.ref "$file"
  elif [ "$file_owner" != - ]; then
    cp old.ref "$file"
    chown "$(owner_of "$file_owner")" "$file" && chmod "$file_mode" "$file"
  fi
  chown "$(owner_of "$folder_owner")" at && chmod "$folder_mode" at
  if [ "$what" = build ]; then
    (cd at && run_as "$who" ../orvex lib.lib ../in.obj) 2> stderr.txt
    status=$?
    expected_stderr=$banner
    [ -n "$message" ] && expected_stderr+=$'\n'$message
  else
    (cd at && run_as "$who" ../orvex --extract ../new.lib) 2> stderr.txt
    status=$?
    expected_stderr=$message
  fi
  [ "$status" -eq "$want_status" ] || complain "$label: exit status $status, expected $want_status"
  [ "$(cat stderr.txt)" = "$expected_stderr" ] || complain "$label: standard error was: $(cat stderr.txt)"
  if [ "$want_bytes" = - ]; then
    [ -z "$(ls -A at)" ] || complain "$label: the folder holds $(ls -A at | tr '\n' ' ')"
    continue
  fi
  cmp -s "$file" "$want_bytes" || complain "$label: ${file#at/} is not $want_bytes"
  [ "$(stat -c %u:%g "$file")" = "$(owner_of "$want_owner")" ] ||
    complain "$label: ${file#at/} belongs to $(stat -c %u:%g "$file"), not to $want_owner"
  [ "$(ls -A at)" = "${file#at/}" ] || complain "$label: the folder holds $(ls -A at | tr '\n' ' ')"
done
# A file that the user may neither read nor write (mode 0000, another
# user's) cannot be opened: it is said so, and the file is left as it is.
rm -rf at && mkdir at && cp old.ref at/lib.lib && chmod 0000 at/lib.lib && chmod 0777 at
(cd at && run_as nobody ../orvex lib.lib ../in.obj) 2> stderr.txt
status=$?
what="nobody, build, a file of mode 0000"
[ "$status" -eq 1 ] || complain "$what: exit status $status, expected 1"
[ "$(cat stderr.txt)" = "$banner"$'\n\n'"can't open lib.lib; it is not overwritten." ] ||
  complain "$what: standard error was: $(cat stderr.txt)"
cmp -s at/lib.lib old.ref || complain "$what: lib.lib changed"
[ "$(ls -A at)" = lib.lib ] || complain "$what: the folder holds $(ls -A at | tr '\n' ' ')"
[ "$failed" -eq 0 ] && echo "every case: replaced only where it may be written, with its owner kept"
exit $failed
