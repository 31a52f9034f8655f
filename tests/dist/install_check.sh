#!/usr/bin/env bash
# Checks an installation as a desktop system and a user would meet it: the programs answer --help and
# --version and refuse other arguments, each has a manual page that renders without warnings and
# names every option, the desktop entry and the metainfo validate, the icon is there at every size,
# the user guide finds its pictures, and the program starts from the desktop entry's Exec line.
#
#   install_check.sh --build DIR [install layout options]   installs DIR into a temporary DESTDIR first
#   install_check.sh --root DIR [install layout options]    checks a tree installed already (a package)
#
# Layout options (absolute paths as installed): --bindir --mandir --datadir --docdir; and
# --source DIR (the source tree), --version V, --app-id ID, --programs "P1 P2 ...".
set -uo pipefail

build= root= source= version= app_id= programs= bindir= mandir= datadir= docdir=
while [ $# -gt 0 ]; do
    case $1 in
        --build) build=$2 ;;
        --root) root=$2 ;;
        --source) source=$2 ;;
        --version) version=$2 ;;
        --app-id) app_id=$2 ;;
        --programs) programs=$2 ;;
        --bindir) bindir=$2 ;;
        --mandir) mandir=$2 ;;
        --datadir) datadir=$2 ;;
        --docdir) docdir=$2 ;;
        *) echo "install_check: unknown argument $1" >&2; exit 2 ;;
    esac
    shift 2
done
for v in source version app_id programs bindir mandir datadir docdir; do
    [ -n "${!v}" ] || { echo "install_check: --${v//_/-} is missing" >&2; exit 2; }
done

work=$(mktemp -d "${TMPDIR:-/tmp}/install-check.XXXXXX")
trap 'rm -rf "$work"' EXIT

passed=0 failed=0
pass() { passed=$((passed + 1)); echo "ok   $*"; }
fail() { failed=$((failed + 1)); echo "FAIL $*"; }
check() {  # description command...
    local what=$1
    shift
    if "$@"; then pass "$what"; else fail "$what"; fi
}

if [ -n "$build" ]; then
    root=$work/root
    if DESTDIR=$root cmake --install "$build" >"$work/install.log" 2>&1; then
        pass "cmake --install into a temporary DESTDIR"
    else
        fail "cmake --install into a temporary DESTDIR"
        cat "$work/install.log"
        echo "$passed passed, $failed failed"
        exit 1
    fi
fi
[ -d "$root" ] || { echo "install_check: no installed tree at '$root'" >&2; exit 2; }

# The programs run as a user's shell would start them: no display, nothing of the test environment,
# settings in a folder of this check (which they must leave alone).
home=$work/home
mkdir -p "$home/config"
run() {  # program args... ; sets out, err, status
    env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM HOME="$home" XDG_CONFIG_HOME="$home/config" \
        "$@" >"$work/out" 2>"$work/err"
    status=$?
    out=$(cat "$work/out")
    err=$(cat "$work/err")
}
# What the last run showed.
printed_usage() { [ "$status" -eq 0 ] && [ -z "$err" ] && grep -qi '^usage:' <<<"$out"; }
printed() { [ "$status" -eq 0 ] && [ -z "$err" ] && [ "$out" = "$1" ]; }
refused() { [ "$status" -eq 2 ] && [ -z "$out" ] && grep -qi "^usage: $1" <<<"$err"; }

# ---- The installed files: exactly what the layout says, nothing more (no libraries, no tests).
expected=$work/expected
{
    for p in $programs; do
        echo "$bindir/$p"
        echo "$mandir/man1/$p.1.gz"
    done
    echo "$datadir/applications/$app_id.desktop"
    for size in 16 32 48 128 256; do echo "$datadir/icons/hicolor/${size}x$size/apps/$app_id.png"; done
    echo "$datadir/metainfo/$app_id.metainfo.xml"
    echo "$docdir/user-guide.md"
    for f in "$source"/docs/snapshots/*.png; do echo "$docdir/snapshots/$(basename "$f")"; done
} | sort >"$expected"
(cd "$root" && find . -type f -o -type l) | sed 's|^\.||' | sort >"$work/installed"
if diff -u "$expected" "$work/installed" >"$work/diff"; then
    pass "installed files are exactly the expected $(wc -l <"$expected")"
else
    fail "installed files differ from the expected list (- expected, + installed):"
    sed -n '3,$p' "$work/diff" | grep '^[-+]'
fi

# ---- Each program: --help, --version, refused arguments, manual page.
for p in $programs; do
    exe=$root$bindir/$p
    if [ ! -x "$exe" ]; then
        fail "$p: $bindir/$p is an executable file"
        continue
    fi

    run "$exe" --help
    help=$out
    check "$p --help: status 0, usage on stdout, nothing on stderr" printed_usage

    run "$exe" --version
    check "$p --version: prints '$p $version' and status 0 (got '$out', $status)" printed "$p $version"

    for bad in --no-such-option -x; do
        run "$exe" "$bad"
        check "$p $bad: refused with status 2 and a usage line on stderr only (status $status)" refused "$p"
    done

    page=$root$mandir/man1/$p.1.gz
    if [ -f "$page" ]; then
        MANWIDTH=80 man --warnings -l "$page" >"$work/man.txt" 2>"$work/man.err"
        status=$?
        check "$p(1) renders without warnings" test "$status" -eq 0 -a ! -s "$work/man.err"
        sed 's/^/     /' "$work/man.err"
        check "$p(1) has a NAME section that starts with '$p -'" \
            bash -c "grep -A1 '^NAME' '$work/man.txt' | grep -Eq -- '^ *$p +- '"
        check "$p(1) carries the version $version" bash -c "zcat '$page' | head -1 | grep -qF -- '$version'"
        # Every long option that --help lists is described (wide, so no option is broken across lines).
        MANWIDTH=250 man -l "$page" >"$work/man-wide.txt" 2>/dev/null
        missing=
        for opt in $(grep -o -- '--[a-z][a-z0-9-]*' <<<"$help" | sort -u); do
            grep -q -- "$opt\b" "$work/man-wide.txt" || missing="$missing $opt"
        done
        check "$p(1) describes every option that --help lists${missing:+ (missing:$missing)}" test -z "$missing"
    else
        fail "$p(1) is installed as $mandir/man1/$p.1.gz"
    fi
done

# ---- The window program in particular.
gui=$root$bindir/DuzaziDedovu
if [ -x "$gui" ]; then
    # Anything but --help and --version is refused before a window could open, even without a display;
    # errors win over --help.
    for args in "169.254.1.1" "--help --bogus" "-platform offscreen" "--version=1"; do
        # shellcheck disable=SC2086
        run "$gui" $args
        check "DuzaziDedovu $args: refused with status 2 and its usage line (status $status)" refused DuzaziDedovu
    done
    run "$gui" -v
    check "DuzaziDedovu -v prints the version" printed "DuzaziDedovu $version"
    check "--help and --version left the settings folder empty" test -z "$(ls -A "$home/config")"
    check "DuzaziDedovu(1) points at the installed user guide" \
        bash -c "zcat '$root$mandir/man1/DuzaziDedovu.1.gz' | grep -qF -- '$docdir/user\\-guide.md'"
fi

# ---- Desktop entry.
desktop=$root$datadir/applications/$app_id.desktop
if [ -f "$desktop" ]; then
    desktop-file-validate "$desktop" >"$work/dfv" 2>&1
    status=$?
    check "desktop-file-validate: no errors, warnings or hints" test "$status" -eq 0 -a ! -s "$work/dfv"
    sed 's/^/     /' "$work/dfv"
    key() { sed -n "s/^$1=//p" "$desktop" | head -1; }
    exec_line=$(key Exec)
    check "Exec=$exec_line starts an installed program with no arguments or field codes" \
        bash -c "case ' $programs ' in *' $exec_line '*) true ;; *) false ;; esac"
    check "TryExec names the same program" test "$(key TryExec)" = "$exec_line"
    check "Icon=$(key Icon) is the installed icon's name" test "$(key Icon)" = "$app_id"

    # Started as a desktop would start it: the window comes up and stays until it is closed.
    if [ -x "$root$bindir/$exec_line" ]; then
        env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=offscreen HOME="$home" XDG_CONFIG_HOME="$home/config" \
            PATH="$root$bindir:$PATH" "$exec_line" >"$work/start.log" 2>&1 &
        pid=$!
        alive=yes
        for _ in $(seq 30); do
            sleep 0.1
            kill -0 "$pid" 2>/dev/null || { alive=no; break; }
        done
        kill -0 "$pid" 2>/dev/null || alive=no
        check "the Exec line starts the program and it keeps running with its window" test "$alive" = yes
        kill "$pid" 2>/dev/null
        wait "$pid" 2>/dev/null
        [ "$alive" = yes ] || sed 's/^/     /' "$work/start.log"
    fi
fi

# ---- Icon: the program's own, at every size, a PNG of that size.
for size in 16 32 48 128 256; do
    icon=$root$datadir/icons/hicolor/${size}x$size/apps/$app_id.png
    if [ ! -f "$icon" ]; then
        fail "icon ${size}x$size is installed"
        continue
    fi
    # PNG signature, then the IHDR chunk: width and height as 32-bit big-endian numbers.
    signature=$(od -An -tx1 -N8 "$icon" | tr -d ' \n')
    width=$(od -An -tu1 -j16 -N4 "$icon" | awk '{print $1*16777216 + $2*65536 + $3*256 + $4}')
    height=$(od -An -tu1 -j20 -N4 "$icon" | awk '{print $1*16777216 + $2*65536 + $3*256 + $4}')
    check "icon ${size}x$size is a PNG of ${width}x$height" \
        test "$signature" = 89504e470d0a1a0a -a "$width" = "$size" -a "$height" = "$size"
    check "icon ${size}x$size is the program's own (res/icons)" cmp -s "$icon" "$source/res/icons/duzazidedovu-$size.png"
done

# ---- AppStream metainfo.
metainfo=$root$datadir/metainfo/$app_id.metainfo.xml
if [ -f "$metainfo" ]; then
    appstreamcli validate --no-net --no-color "$metainfo" >"$work/as" 2>&1
    status=$?
    check "appstreamcli validate --no-net" test "$status" -eq 0
    [ "$status" -eq 0 ] || sed 's/^/     /' "$work/as"
    check "metainfo: id is $app_id" grep -qF "<id>$app_id</id>" "$metainfo"
    check "metainfo: launchable is the installed desktop entry" \
        grep -qF "<launchable type=\"desktop-id\">$app_id.desktop</launchable>" "$metainfo"
    check "metainfo: release $version" grep -qF "<release version=\"$version\"" "$metainfo"
    check "metainfo: nothing left unfilled" bash -c "! grep -q '@[A-Z_]*@' '$metainfo'"
    shots=$(sed -n 's|.*<image>.*/\([^/<]*\)</image>.*|\1|p' "$metainfo")
    check "metainfo: has screenshots" test -n "$shots"
    for shot in $shots; do
        check "metainfo: screenshot $shot is one of docs/snapshots" test -f "$source/docs/snapshots/$shot"
    done
fi

# ---- User guide and its pictures.
guide=$root$docdir/user-guide.md
if [ -f "$guide" ]; then
    pictures=$(grep -o '](snapshots/[^)]*)' "$guide" | sed 's/^](//; s/)$//' | sort -u)
    check "user guide shows pictures" test -n "$pictures"
    for picture in $pictures; do
        check "user guide: $picture is installed beside it" test -f "$root$docdir/$picture"
    done
fi

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
