#!/usr/bin/env bash
# deb_test.sh BUILD_DIR CPACK VERSION: builds the Debian package of a built
# tree, checks it (lintian, desktop-file-validate, appstreamcli) and what it
# holds, then, as root, installs it with apt-get, runs the installed programs
# and removes it again.  Exits 77 (skipped) after the checks when not root.
set -euo pipefail
build=$(cd "$1" && pwd)
cpack="$2"
version="$3"
package=mvr2700-tools

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# apt-get reads a local package as the unprivileged _apt user.
chmod 755 "$work"
fail() { echo "FAIL: $*"; exit 1; }

echo "== cpack -G DEB"
if ! "$cpack" -G DEB --config "$build/CPackConfig.cmake" -B "$work/out" >"$work/cpack.log" 2>&1; then
    cat "$work/cpack.log"
    fail "cpack could not build the package"
fi
debs=("$work"/out/"${package}_${version}"_*.deb)
deb=${debs[0]}
[ -f "$deb" ] || { cat "$work/cpack.log"; fail "no ${package}_${version}_*.deb was made"; }
echo "   $(basename "$deb")"

echo "== control fields"
dpkg-deb --field "$deb" Package Version Depends | sed 's/^/   /'
depends=$(dpkg-deb --field "$deb" Depends)
# Found by dpkg-shlibdeps in the binaries (libxlsxwriter and libqt6svg6, opened
# at run time, are named in packaging/CMakeLists.txt).
for lib in libqt6core6 libqt6widgets6 libqt6network6 libqt6serialport6 libqt6svg6 libxlsxwriter; do
    grep -q "$lib" <<<"$depends" || fail "Depends lacks $lib (from the binaries): $depends"
done

echo "== lintian"
# Errors fail; warnings and notes are shown for the record.
if ! lintian --fail-on error --tag-display-limit 0 "$deb" >"$work/lintian.log" 2>&1; then
    cat "$work/lintian.log"
    fail "lintian found errors"
fi
sed 's/^/   /' "$work/lintian.log"

echo "== contents"
tree="$work/tree"
dpkg-deb -x "$deb" "$tree"
for prog in MVR-2700 MVR-2700_UDP mvr2700-cli mvr2700-sim; do
    [ -x "$tree/usr/bin/$prog" ] || fail "/usr/bin/$prog is missing"
done
for prog in "$tree"/usr/bin/*; do
    name=$(basename "$prog")
    page="$tree/usr/share/man/man1/$name.1.gz"
    [ -f "$page" ] || fail "no manual page for $name"
    zcat "$page" | tr -d '\\' | grep -q -- '--help' || fail "the manual page of $name lacks its options"
done
[ -f "$tree/usr/share/bash-completion/completions/mvr2700-cli" ] || fail "no bash completion"
# The links open it from ../lib/mvr2700 beside the programs.
[ -f "$tree/usr/lib/mvr2700/libmvr2700-devices.so" ] || fail "/usr/lib/mvr2700/libmvr2700-devices.so is missing"
for id in com.orvento.mvr2700 com.orvento.mvr2700_udp; do
    [ -f "$tree/usr/share/applications/$id.desktop" ] || fail "no desktop entry $id"
    [ -f "$tree/usr/share/icons/hicolor/scalable/apps/$id.svg" ] || fail "no icon $id"
    [ -f "$tree/usr/share/metainfo/$id.metainfo.xml" ] || fail "no metainfo $id"
    grep -q "release version=\"$version\"" "$tree/usr/share/metainfo/$id.metainfo.xml" ||
        fail "the metainfo of $id does not name release $version"
done
if [ -x "$build/bin/mvr2700-exporter" ]; then
    [ -x "$tree/usr/bin/mvr2700-exporter" ] || fail "the exporter is built but not packaged"
    ls "$tree"/usr/lib/systemd/system/*.service >/dev/null 2>&1 || fail "no systemd unit"
fi

echo "== desktop-file-validate"
desktop-file-validate "$tree"/usr/share/applications/*.desktop || fail "desktop-file-validate"
echo "== appstreamcli validate"
appstreamcli validate --no-net --explain "$tree"/usr/share/metainfo/*.metainfo.xml ||
    fail "appstreamcli validate"

if [ "$(id -u)" -ne 0 ]; then
    echo "SKIPPED the install and removal: apt-get install needs root (the checks above passed)"
    exit 77
fi

# Other checkouts may run this test on the same machine at the same time.
exec 9>/run/lock/$package-test.lock
flock 9
if dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
    echo "SKIPPED the install and removal: $package is already installed here and stays so"
    exit 77
fi
trap 'apt-get remove -y -q --purge "$package" >/dev/null 2>&1 || true; rm -rf "$work"' EXIT

echo "== apt-get install"
export DEBIAN_FRONTEND=noninteractive
if ! apt-get install -y -q --no-install-recommends -o DPkg::Lock::Timeout=300 "$deb" \
    >"$work/install.log" 2>&1; then
    cat "$work/install.log"
    fail "apt-get install could not install the package"
fi
grep -q "group 'dialout'" "$work/install.log" || {
    cat "$work/install.log"
    fail "the install did not say that a serial port needs the group dialout"
}
grep -B1 "group 'dialout'" "$work/install.log" | sed 's/^/   /'

echo "== installed programs"
line=$(/usr/bin/mvr2700-cli --version)
echo "   $line"
[ "$line" = "mvr2700-cli build $version" ] || fail "/usr/bin/mvr2700-cli --version said '$line'"
/usr/bin/mvr2700-sim --help >"$work/sim-help.txt" || fail "/usr/bin/mvr2700-sim --help failed"
grep -q -- "--tcp" "$work/sim-help.txt" || fail "/usr/bin/mvr2700-sim --help lacks its options"
# A link from the installed command line to the installed simulator: the
# links find their library where the package puts it.
/usr/bin/mvr2700-sim --tcp 127.0.0.1:0 >"$work/sim.out" 2>&1 &
sim=$!
for _ in $(seq 100); do grep -q '^ready' "$work/sim.out" && break; sleep 0.1; done
address=$(sed -n 's/^tcp: //p' "$work/sim.out")
[ -n "$address" ] || { kill "$sim"; cat "$work/sim.out"; fail "/usr/bin/mvr2700-sim did not start"; }
if ! /usr/bin/mvr2700-cli --tcp "$address" status >"$work/status.txt" 2>&1; then
    kill "$sim"
    cat "$work/status.txt"
    fail "/usr/bin/mvr2700-cli could not read the installed simulator's status"
fi
kill "$sim"
echo "   mvr2700-cli status over TCP: $(head -1 "$work/status.txt")"
line=$(env -u DISPLAY -u WAYLAND_DISPLAY /usr/bin/MVR-2700 --version)
echo "   $line"
[ "$line" = "MVR-2700 V2.4 (2025-08-07) build $version" ] ||
    fail "/usr/bin/MVR-2700 --version said '$line'"

if [ -x /usr/bin/mvr2700-exporter ]; then
    line=$(/usr/bin/mvr2700-exporter --version)
    echo "   $line"
    [ "$line" = "mvr2700-exporter build $version" ] ||
        fail "/usr/bin/mvr2700-exporter --version said '$line'"
fi

echo "== apt-get remove"
apt-get remove -y -q --purge -o DPkg::Lock::Timeout=300 "$package" >"$work/remove.log" 2>&1 || {
    cat "$work/remove.log"
    fail "apt-get remove failed"
}
[ ! -e /usr/bin/mvr2700-cli ] || fail "/usr/bin/mvr2700-cli is still there after removal"
trap 'rm -rf "$work"' EXIT
echo "package test passed"
