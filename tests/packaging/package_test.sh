#!/usr/bin/env bash
# The Debian package: built with cpack from the build folder, its control fields and file list
# checked, lintian run on it, its maintainer scripts run without udev, installed, installed
# again and removed with dpkg in a private root, and the programs run from a read-only
# unpacked copy with a fresh HOME, which they must leave untouched.
#
#   package_test.sh BUILD_DIR SOURCE_DIR
set -uo pipefail

build=$(realpath "$1")
source=$(realpath "$2")
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}
need() {
  for tool in "$@"; do
    command -v "$tool" >/dev/null || { echo "FAIL: $tool is missing (scripts/setup installs it)" >&2; exit 1; }
  done
}
need cpack dpkg-deb dpkg lintian file desktop-file-validate setpriv timeout

work=$(mktemp -d /tmp/krd5-package-test.XXXXXX)
chmod 755 "$work"
cleanup() {
  [[ -n "${loader_pid:-}" ]] && kill "$loader_pid" 2>/dev/null
  chmod -R u+w "$work" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

# --- build -----------------------------------------------------------------------------------
if ! cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/out" >"$work/cpack.log" 2>&1; then
  cat "$work/cpack.log" >&2
  echo "FAIL: cpack could not build the package" >&2
  exit 1
fi
deb=$(ls "$work"/out/*.deb)
arch=$(dpkg --print-architecture)
[[ "$(basename "$deb")" == "krd5loader_1.41_${arch}.deb" ]] || fail "package file is $(basename "$deb")"

# --- control fields --------------------------------------------------------------------------
field() { dpkg-deb -f "$deb" "$1"; }
[[ "$(field Package)" == krd5loader ]] || fail "Package: $(field Package)"
[[ "$(field Version)" == 1.41 ]] || fail "Version: $(field Version)"
[[ "$(field Architecture)" == "$arch" ]] || fail "Architecture: $(field Architecture)"
[[ -n "$(field Maintainer)" ]] || fail "no Maintainer"
[[ "$(field Description)" == *"KRD5 GSM/GPRS alarm communicator"* ]] || fail "Description: $(field Description)"
depends=$(field Depends)
for library in libqt6core6 libqt6gui6 libqt6widgets6 libqt6network6 libhidapi-hidraw0 libssl3 zlib1g; do
  [[ "$depends" == *"$library "* ]] || fail "Depends lacks $library: $depends"
done

# --- file list -------------------------------------------------------------------------------
dpkg-deb -c "$deb" | awk '{ $1 = $2 = $3 = $4 = $5 = ""; sub(/^ +/, ""); print }' >"$work/files"
expected=(
  "./usr/bin/KRD5Loader -> ../lib/krd5/KRD5Loader"
  "./usr/bin/Lexitor -> ../lib/krd5/Lexitor"
  "./usr/bin/krd5 -> ../lib/krd5/krd5"
  "./usr/lib/krd5/KRD5Loader"
  "./usr/lib/krd5/Lexitor"
  "./usr/lib/krd5/krd5"
  "./usr/lib/krd5/comps.txt"
  "./usr/lib/krd5/CID_Descriptions.txt"
  "./usr/lib/krd5/CustomCIDSMS.txt"
  "./usr/lib/krd5/APN.txt"
  "./usr/lib/krd5/voice phrases/english.txt"
  "./usr/lib/udev/rules.d/60-krd5.rules"
  "./usr/share/applications/krd5loader.desktop"
  "./usr/share/applications/krd5loader-lexitor.desktop"
  "./usr/share/icons/hicolor/scalable/apps/krd5loader.svg"
  "./usr/share/icons/hicolor/scalable/apps/krd5loader-lexitor.svg"
  "./usr/share/icons/hicolor/48x48/apps/krd5loader.png"
  "./usr/share/icons/hicolor/48x48/apps/krd5loader-lexitor.png"
  "./usr/share/doc/krd5loader/copyright"
  "./usr/share/doc/krd5loader/changelog.gz"
  "./usr/share/doc/krd5loader/krd5-json.md.gz"
  "./usr/share/man/man1/KRD5Loader.1.gz"
  "./usr/share/man/man1/Lexitor.1.gz"
  "./usr/share/man/man1/krd5.1.gz"
  "./usr/share/bash-completion/completions/krd5"
  "./usr/lib/krd5/installed-by-package"
)
for f in "${expected[@]}"; do
  grep -qxF -- "$f" "$work/files" || fail "package lacks $f"
done
# Every data file of the source tree (Manuals/ too, when present), nothing of the build's own.
while IFS= read -r -d '' f; do
  rel=${f#"$source/data/"}
  [[ "$rel" == udev/* ]] && continue
  grep -qxF -- "./usr/lib/krd5/$rel" "$work/files" || fail "package lacks data file $rel"
done < <(find "$source/data" -type f -print0)
for f in ./usr/lib/krd5/udev/ ./usr/lib/krd5/Settings.ini; do
  grep -qF -- "$f" "$work/files" && fail "package holds $f"
done

# --- maintainer scripts ----------------------------------------------------------------------
dpkg-deb -e "$deb" "$work/control"
for script in postinst postrm; do
  [[ -x "$work/control/$script" ]] || { fail "no executable $script"; continue; }
  # Without udev (no udevadm, or one that fails) the scripts succeed.
  mkdir -p "$work/nobin" "$work/badbin"
  printf '#!/bin/sh\nexit 1\n' >"$work/badbin/udevadm" && chmod +x "$work/badbin/udevadm"
  for path in "$work/nobin" "$work/badbin:/usr/bin:/bin"; do
    action=configure
    [[ $script == postrm ]] && action=remove
    PATH=$path /bin/sh "$work/control/$script" "$action" >/dev/null 2>&1 ||
      fail "$script $action fails with PATH=$path"
  done
done

# --- lintian ---------------------------------------------------------------------------------
lintian --fail-on error --no-tag-display-limit "$deb" >"$work/lintian.log" 2>&1 ||
  fail "lintian reports errors: $(grep '^E:' "$work/lintian.log")"
grep -E '^[EW]:' "$work/lintian.log" | sed 's/^/lintian: /'
grep -qE '^[EW]: .*(manual-page|manpage)' "$work/lintian.log" &&
  fail "lintian finds fault with the manual pages: $(grep -E 'manual-page|manpage' "$work/lintian.log")"

# --- unpacked tree: rule, desktop entries, icons ---------------------------------------------
root=$work/root
dpkg-deb -x "$deb" "$root"
cmp -s "$root/usr/lib/udev/rules.d/60-krd5.rules" "$source/data/udev/60-krd5.rules" ||
  fail "the packaged udev rule differs from data/udev/60-krd5.rules"
for entry in krd5loader krd5loader-lexitor; do
  desktop=$root/usr/share/applications/$entry.desktop
  desktop-file-validate "$desktop" || fail "$entry.desktop is not valid"
  exec_name=$(sed -n 's/^Exec=\([^ ]*\).*/\1/p' "$desktop")
  [[ -L "$root/usr/bin/$exec_name" ]] || fail "$entry.desktop starts $exec_name, not in /usr/bin"
  icon=$(sed -n 's/^Icon=//p' "$desktop")
  [[ -f "$root/usr/share/icons/hicolor/scalable/apps/$icon.svg" ]] || fail "no scalable icon $icon"
  file -b "$root/usr/share/icons/hicolor/48x48/apps/$icon.png" | grep -q "PNG image data, 48 x 48" ||
    fail "$icon.png is not a 48 x 48 PNG"
done

# --- the programs, from a read-only installed tree -------------------------------------------
# As an installed package, the tree belongs to root and the user may not write it. Run as root,
# the programs are run as nobody, for whom the tree is read-only as it is for a user.
as_user=()
if [[ $(id -u) -eq 0 ]]; then
  as_user=(setpriv --reuid=65534 --regid=65534 --clear-groups --inh-caps=-all)
fi
chmod -R a-w "$root"
snapshot() { (cd "$root" && find . -printf '%p %s %T@ %m\n' | LC_ALL=C sort); }
snapshot >"$work/before"

new_home() {
  local home=$work/$1
  mkdir -p "$home/run"
  chmod 700 "$home/run"
  [[ ${#as_user[@]} -gt 0 ]] && chown -R 65534:65534 "$home"
  echo "$home"
}
run_as() {  # HOME COMMAND...
  local home=$1
  shift
  local run=(env -u XDG_CONFIG_HOME -u XDG_DATA_HOME -u XDG_CACHE_HOME -u XDG_STATE_HOME
    HOME="$home" XDG_RUNTIME_DIR="$home/run" QT_QPA_PLATFORM=offscreen "${as_user[@]}" "$@")
  # Started with "&" (or inside "$(...)") this runs in a subshell of its own: the program
  # takes its place, so $! is the program's pid and killing it ends the program.
  if [[ $BASHPID != "$$" ]]; then exec "${run[@]}"; fi
  "${run[@]}"
}

# KRD5Loader with the simulated module in the background (HOME PROGRAM LOG); its pid in loader_pid.
start_loader() {
  run_as "$1" "$2" --simulator >"$3" 2>&1 &
  loader_pid=$!
}
# Waits up to 10 s for the command to succeed while KRD5Loader runs.
wait_while_loader_runs() {
  for _ in $(seq 1 100); do
    "$@" && return 0
    kill -0 "$loader_pid" 2>/dev/null || return 1
    sleep 0.1
  done
  return 1
}
stop_loader() {
  kill "$loader_pid" 2>/dev/null
  wait "$loader_pid" 2>/dev/null
  loader_pid=
}

home=$(new_home home)
out=$(run_as "$home" timeout 60 "$root/usr/bin/krd5" info --simulator 2>"$work/info.err")
code=$?
[[ $code -eq 0 ]] || fail "krd5 info --simulator exited $code: $(cat "$work/info.err")"
[[ "$out" == *"Serial number:"* ]] || fail "krd5 info printed: $out"

out=$(run_as "$home" timeout 60 "$root/usr/bin/krd5" read --simulator -o - 2>"$work/read.err")
code=$?
[[ $code -eq 0 ]] || fail "krd5 read --simulator -o - exited $code: $(cat "$work/read.err")"
[[ "$out" == *"[Module]"* && "$out" == *"firmware = 150m"* ]] || fail "krd5 read printed: ${out:0:300}"

# The configurator writes its language into the per-user Settings.ini soon after start.
settings="$home/.config/KRD5 Loader/Settings.ini"
start_loader "$home" "$root/usr/bin/KRD5Loader" "$work/loader.log"
wait_while_loader_runs grep -q '^Language=' "$settings" 2>/dev/null || true
grep -q '^Language=English' "$settings" 2>/dev/null ||
  fail "KRD5Loader wrote no Language into $settings: $(cat "$work/loader.log")"
kill -0 "$loader_pid" 2>/dev/null || fail "KRD5Loader ended by itself: $(cat "$work/loader.log")"
stop_loader

# A read-only HOME: the programs still start and work.
rohome=$(new_home rohome)
chmod 555 "$rohome"
run_as "$rohome" timeout 60 "$root/usr/bin/krd5" info --simulator >/dev/null 2>"$work/ro.err" ||
  fail "krd5 info with a read-only HOME: $(cat "$work/ro.err")"
start_loader "$rohome" "$root/usr/bin/KRD5Loader" "$work/roloader.log"
sleep 3
kill -0 "$loader_pid" 2>/dev/null || fail "KRD5Loader with a read-only HOME ended: $(cat "$work/roloader.log")"
[[ $(grep -c "Settings cannot be saved" "$work/roloader.log") -eq 1 ]] ||
  fail "KRD5Loader with a read-only HOME did not say once that settings cannot be saved: $(cat "$work/roloader.log")"
stop_loader

snapshot >"$work/after"
diff "$work/before" "$work/after" >"$work/tree.diff" ||
  fail "the programs changed their installed folder: $(cat "$work/tree.diff")"
chmod -R u+w "$root"

# --- an installed folder its user may write (root's case) ------------------------------------
# The package's mark keeps the settings per user all the same.
rwroot=$work/rwroot
cp -a "$root" "$rwroot"
[[ ${#as_user[@]} -gt 0 ]] && chown -R 65534:65534 "$rwroot"
home=$(new_home rwhome)
settings="$home/.config/KRD5 Loader/Settings.ini"
start_loader "$home" "$rwroot/usr/bin/KRD5Loader" "$work/rwloader.log"
wait_while_loader_runs grep -q '^Language=' "$settings" 2>/dev/null || true
grep -q '^Language=English' "$settings" 2>/dev/null ||
  fail "KRD5Loader in a writable installed folder wrote no Language into $settings: $(cat "$work/rwloader.log")"
[[ -e "$rwroot/usr/lib/krd5/Settings.ini" ]] &&
  fail "KRD5Loader wrote Settings.ini into a writable installed folder"
stop_loader

# --- a data file missing from the installed folder --------------------------------------------
# The configurator shows the Contact ID catalogue's error (also on standard error) and ends
# once the box is closed; here the box stays open and the program is ended after the message.
rm "$rwroot/usr/lib/krd5/CID_Descriptions.txt"
start_loader "$home" "$rwroot/usr/bin/KRD5Loader" "$work/nocid.log"
wait_while_loader_runs grep -q "CID_Descriptions.txt was not found" "$work/nocid.log" || true
grep -q "KRD5Loader: CID_Descriptions.txt was not found or cannot be read. The program will close." \
  "$work/nocid.log" || fail "KRD5Loader without CID_Descriptions.txt: $(cat "$work/nocid.log")"
kill -0 "$loader_pid" 2>/dev/null || fail "KRD5Loader without CID_Descriptions.txt ended before its message was closed: $(cat "$work/nocid.log")"
stop_loader
# krd5 does not need the catalogue.
run_as "$home" timeout 60 "$rwroot/usr/bin/krd5" info --simulator >/dev/null 2>"$work/nocid.err" ||
  fail "krd5 info without CID_Descriptions.txt: $(cat "$work/nocid.err")"

# --- manual pages -----------------------------------------------------------------------------
for page in KRD5Loader Lexitor krd5; do
  text=$(zcat "$root/usr/share/man/man1/$page.1.gz")
  [[ "$text" == .TH* ]] || fail "$page.1 does not start with .TH"
done
for command in completion convert diff dump factory-default info log read update-check write; do
  zcat "$root/usr/share/man/man1/krd5.1.gz" | grep -qx ".SS $command" ||
    fail "krd5.1 does not describe krd5 $command"
done

# --- bash completion --------------------------------------------------------------------------
# The installed file, loaded as bash-completion loads it, completes krd5's commands.
offered=$(bash --norc -c '. "$1"; COMP_WORDS=(krd5 wr); COMP_CWORD=1; _krd5; printf "%s\n" "${COMPREPLY[@]}"' \
  sh "$root/usr/share/bash-completion/completions/krd5" 2>&1)
[[ "$offered" == write ]] || fail "the installed bash completion offers \"$offered\" for krd5 wr"


# --- install, install again, remove, purge: dpkg in a private root ---------------------------
# The maintainer scripts run outside that root; with DPKG_ROOT set they leave the system's udev
# alone.
dpkgroot=$work/dpkgroot
mkdir -p "$dpkgroot/var/lib/dpkg/info" "$dpkgroot/var/lib/dpkg/updates"
touch "$dpkgroot/var/lib/dpkg/status"
dpkg_in_root() {
  dpkg --root="$dpkgroot" --log=/dev/null --force-depends --force-script-chrootless \
    --force-not-root --force-bad-path "$@" >>"$work/dpkg.log" 2>&1
}
dpkg_in_root -i "$deb" || fail "dpkg -i: $(cat "$work/dpkg.log")"
[[ -x "$dpkgroot/usr/lib/krd5/krd5" ]] || fail "dpkg -i installed no krd5"
dpkg_in_root -i "$deb" || fail "dpkg -i over itself: $(cat "$work/dpkg.log")"
[[ -f "$dpkgroot/usr/lib/udev/rules.d/60-krd5.rules" ]] || fail "the rule is gone after installing again"
dpkg_in_root --purge krd5loader || fail "dpkg --purge: $(cat "$work/dpkg.log")"
left=$(cd "$dpkgroot" && find . -mindepth 1 -path ./var -prune -o -print | LC_ALL=C sort)
[[ -z "$left" ]] || fail "dpkg --purge left files behind: $left"

if [[ $failures -ne 0 ]]; then
  echo "package test: $failures failed checks" >&2
  exit 1
fi
echo "package test: $(basename "$deb") checked"
