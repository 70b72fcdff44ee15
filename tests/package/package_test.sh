#!/usr/bin/env bash
# package_test.sh CPACK BUILD_DIR VERSION: builds the carcity and carcity-server packages,
# unpacks them into a scratch root with dpkg-deb -x, and runs what they hold as a user would:
# the game headless on a fresh profile from another folder with no --assets, the server on a
# free port; checks the desktop entry, the metainfo and the service unit with their validators
# where those are installed. Everything it makes is in one scratch folder, removed at the end.
set -euo pipefail
cpack=$1 build=$2 version=$3
scratch=$(mktemp -d "${TMPDIR:-/tmp}/carcity-package-XXXXXX")
server_pid=
cleanup() {
    [ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null && wait "$server_pid" 2>/dev/null
    rm -rf "$scratch"
}
trap cleanup EXIT
fail() { echo "package test: $*" >&2; exit 1; }

"$cpack" -G DEB --config "$build/CPackConfig.cmake" -B "$scratch/out" > "$scratch/cpack.log" 2>&1 || { cat "$scratch/cpack.log" >&2; fail "cpack failed"; }
game_deb=$(ls "$scratch"/out/carcity_*.deb) server_deb=$(ls "$scratch"/out/carcity-server_*.deb)
root=$scratch/root
for deb in "$game_deb" "$server_deb"; do
    echo "== $(basename "$deb")"
    dpkg-deb -f "$deb" Package Version Section Depends
    dpkg-deb -c "$deb" | awk '{print $6}' | grep -v '/$' | grep -v '/assets/.' || true
    echo "   ... and $(dpkg-deb -c "$deb" | grep -c '/assets/.') entries under assets/"
    dpkg-deb -x "$deb" "$root"
    [ "$(dpkg-deb -f "$deb" Version)" = "$version-1" ] || fail "$(basename "$deb") has version $(dpkg-deb -f "$deb" Version), not $version-1"
done
[ "$(dpkg-deb -f "$game_deb" Section)" = games ] || fail "the game is not in section games"
dpkg-deb -f "$game_deb" Depends | grep -q libsdl2 || fail "the game's dependencies were not worked out: $(dpkg-deb -f "$game_deb" Depends)"
dpkg-deb -f "$server_deb" Depends | grep -q libenet || fail "the server's dependencies were not worked out"
! dpkg-deb -f "$server_deb" Depends | grep -q libsdl2 || fail "the server depends on SDL"

for f in usr/bin/carcity usr/bin/carcity-server usr/lib/carcity/libcarcity-window.so usr/share/carcity/assets/data/cars.json \
         usr/share/carcity/examples/garage_road.txt usr/share/applications/carcity.desktop usr/share/metainfo/carcity.metainfo.xml \
         usr/share/icons/hicolor/256x256/apps/carcity.png usr/share/icons/hicolor/48x48/apps/carcity.png \
         usr/share/doc/carcity/copyright usr/share/doc/carcity/LICENSE usr/share/doc/carcity/README.md \
         usr/share/doc/carcity-server/copyright usr/share/doc/carcity-server/OPERATIONS.md \
         usr/share/man/man6/carcity.6.gz usr/share/man/man8/carcity-server.8.gz usr/share/doc/carcity/changelog.Debian.gz \
         usr/lib/systemd/system/carcity-server.service etc/carcity-server/carcity-server.env; do
    [ -e "$root/$f" ] || fail "the packages hold no /$f"
done
# The icons are PNG pictures of their sizes (the width and height of the IHDR chunk).
for size in 48 256; do
    header=$(od -An -tx1 -j12 -N12 "$root/usr/share/icons/hicolor/${size}x${size}/apps/carcity.png" | tr -d ' \n')
    [ "$header" = "$(printf '49484452%08x%08x' "$size" "$size")" ] || fail "the ${size}x${size} icon is not a ${size}x${size} PNG"
done

# The game as installed: from another folder, no --assets, no CARCITY_ASSETS, no display.
mkdir "$scratch/elsewhere" "$scratch/home"
cat > "$scratch/visit.txt" <<'SCRIPT'
scene
await scene Garage_Scene
get UIScripts.dolor_text
call UIScripts OpenSceene FreeCityMode1
await scene FreeCityMode1
axis Vertical 1
wait 2
scene
quit
SCRIPT
run_game() {
    (cd "$scratch/elsewhere" && env -u CARCITY_ASSETS -u DISPLAY -u WAYLAND_DISPLAY HOME="$scratch/home" XDG_DATA_HOME="$scratch/home/data" \
        "$root/usr/bin/carcity" "$@")
}
out=$(run_game --headless --seed 1 --profile "$scratch/home/profile.db" --script "$scratch/visit.txt" 2>"$scratch/game.err") ||
    { cat "$scratch/game.err" >&2; fail "the installed game failed"; }
echo "$out"
grep -q '{"scene":"FreeCityMode1"}' <<<"$out" || fail "the installed game did not reach the city"
[ -s "$scratch/home/profile.db" ] || fail "the installed game kept no profile"
# It read the installed assets (the source tree's are still there): with one of their scenes
# gone, the city is not found.
rm "$root/usr/share/carcity/assets/scenes/FreeCityMode1.json"
if out=$(run_game --headless --profile :memory: --script "$scratch/visit.txt" 2>&1); then fail "a missing installed scene went unnoticed"; fi
grep -q 'no scene named \\"FreeCityMode1\\"' <<<"$out" || fail "the installed game did not read its installed assets: $out"
run_game --version | grep -qx "carcity $version (game version ${version//./})" || fail "carcity --version: $(run_game --version)"
"$root/usr/bin/carcity-server" --version | grep -q "^carcity-server $version " || fail "carcity-server --version"
run_game --help | grep -q -- "--headless" || fail "carcity --help lists no options"
if run_game --no-such-option 2>"$scratch/bad.err"; then fail "an unknown option was taken"; fi
grep -q -- '--help' "$scratch/bad.err" || fail "an unknown option does not point at --help"

# The server as installed: a free port, its listening line.
"$root/usr/bin/carcity-server" --port 0 --log-level quiet > "$scratch/server.out" 2>&1 &
server_pid=$!
for _ in $(seq 400); do grep -q '"listening"' "$scratch/server.out" && break; sleep 0.05; done
grep -q '{"listening": [1-9][0-9]*, "publicKey": "[0-9a-f]\{64\}"}' "$scratch/server.out" || fail "the server did not listen: $(cat "$scratch/server.out")"
kill "$server_pid"
wait "$server_pid" || fail "the server did not end cleanly on SIGTERM"
server_pid=

# The validators, where they are installed.
if command -v desktop-file-validate >/dev/null; then
    desktop-file-validate "$root/usr/share/applications/carcity.desktop" || fail "the desktop entry does not validate"
fi
if command -v appstreamcli >/dev/null; then
    # Errors fail; the one warning left is that the component id is not a reversed domain name.
    ! appstreamcli validate --no-net "$root/usr/share/metainfo/carcity.metainfo.xml" | grep '^E:' || fail "the metainfo does not validate"
fi
if command -v systemd-analyze >/dev/null; then
    # The unit names /usr/bin/carcity-server; verified against the unpacked one.
    sed "s|/usr/bin/carcity-server|$root/usr/bin/carcity-server|" "$root/usr/lib/systemd/system/carcity-server.service" > "$scratch/carcity-server.service"
    systemd-analyze verify --man=no "$scratch/carcity-server.service" || fail "the service unit does not verify"
fi
echo "package test: both packages install and run"
