# Sourced by the Windows scripts: Wine with a private prefix under build/,
# quiet, without the Mono and Gecko installers, made once (wineboot -i).
top=${top:-$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)}
export WINEPREFIX="${WINEPREFIX:-$top/build/wine}"
# Debian installs the 64-bit loader and server here, without /usr/bin links.
export PATH="/usr/lib/wine:$PATH"
export WINEDEBUG=-all WINEARCH=win64 WINEDLLOVERRIDES="mscoree=;mshtml="
wine_ready() {
  if [ ! -f "$WINEPREFIX/system.reg" ]; then
    local started=$SECONDS
    mkdir -p "$(dirname "$WINEPREFIX")"
    wine64 wineboot -i >"$top/build/logs/wineboot.log" 2>&1 || {
      echo "wineboot -i failed; the last lines of build/logs/wineboot.log:" >&2
      tail -n 15 "$top/build/logs/wineboot.log" >&2
      return 1
    }
    wineserver -w
    echo "Wine prefix $WINEPREFIX made in $((SECONDS - started)) s"
  fi
}
