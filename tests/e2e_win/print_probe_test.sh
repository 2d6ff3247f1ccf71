#!/usr/bin/env bash
# Printing under Wine through a CUPS server of the test's own, whose queue
# prints into a file: Wine lists the queue as the default printer (also in the
# profile's windows/device entry), a spooler job of data type "RAW" arrives
# byte for byte, a GDI page arrives as one PostScript page drawn by Wine's
# driver, and LPT1 is whatever the prefix's dosdevices/lpt1 names; the
# program's own print system (os/win32) does the RAW job and the GDI page too.
#
# Wine does not hand CUPS the data type RAW: CUPS types the job itself (as
# text/plain), so the queue's PPD passes text and unknown data through
# unchanged, as a raw queue would.
source "$(dirname "$0")/lib.sh"
: "${WIN_PRINT_PROBE:?}" "${WIN_OS_TESTS:?}"
[ -x /usr/sbin/cupsd ] || e2e_missing "cupsd missing (Debian package cups)"

root=$(mktemp -d /tmp/mapkod-wine-cups-XXXXXX)
cupsd_pid=""
stop_cupsd() {
  if [ -n "$cupsd_pid" ]; then kill "$cupsd_pid" 2>/dev/null || true; wait "$cupsd_pid" 2>/dev/null || true; fi
  rm -f "$WINEPREFIX/dosdevices/lpt1"
  rm -rf "$root"
}
trap 'e2e_cleanup; stop_cupsd' EXIT

# Jobs run as the lp user, which must reach the device file.
chmod 755 "$root"
mkdir -p "$root"/{spool,cache,state,log}
export CUPS_SERVER=$root/cups.sock
cat > "$root/cupsd.conf" <<EOF
Listen $CUPS_SERVER
LogLevel warn
WebInterface No
Browsing No
DefaultAuthType None
<Location />
  Order allow,deny
  Allow all
</Location>
<Policy default>
  <Limit All>
    Order deny,allow
  </Limit>
</Policy>
EOF
cat > "$root/cups-files.conf" <<EOF
FileDevice Yes
ServerRoot $root
RequestRoot $root/spool
CacheDir $root/cache
StateDir $root/state
TempDir $root/spool
ErrorLog $root/log/error_log
AccessLog $root/log/access_log
PageLog $root/log/page_log
User lp
Group lp
Sandboxing Relaxed
EOF
cat > "$root/pass.ppd" <<'EOF'
*PPD-Adobe: "4.3"
*FormatVersion: "4.3"
*FileVersion: "1.0"
*LanguageVersion: English
*LanguageEncoding: ISOLatin1
*PCFileName: "MAPKODW.PPD"
*Manufacturer: "mapkod"
*Product: "(File printer)"
*ModelName: "mapkod file printer"
*ShortNickName: "mapkod file printer"
*NickName: "mapkod file printer"
*PSVersion: "(3010.000) 0"
*LanguageLevel: "3"
*ColorDevice: False
*DefaultColorSpace: Gray
*FileSystem: False
*Throughput: "1"
*cupsFilter: "application/vnd.cups-raw 0 gziptoany"
*cupsFilter: "application/octet-stream 0 gziptoany"
*cupsFilter: "text/plain 0 gziptoany"
*cupsFilter: "application/postscript 0 gziptoany"
*OpenUI *PageSize/Page Size: PickOne
*OrderDependency: 10 AnySetup *PageSize
*DefaultPageSize: A4
*PageSize A4/A4: "<</PageSize[595 842]>>setpagedevice"
*CloseUI: *PageSize
*DefaultImageableArea: A4
*ImageableArea A4/A4: "0 0 595 842"
*DefaultPaperDimension: A4
*PaperDimension A4/A4: "595 842"
EOF
/usr/sbin/cupsd -f -c "$root/cupsd.conf" -s "$root/cups-files.conf" &
cupsd_pid=$!
for ((i = 0; i < 300; i++)); do
  lpstat -r >/dev/null 2>&1 && break
  kill -0 "$cupsd_pid" 2>/dev/null || e2e_missing "cupsd did not start"
  sleep 0.1
done
lpstat -r >/dev/null 2>&1 || e2e_fail "cupsd did not answer"

queue=mapkodwine$$
device=$root/$queue.out
: > "$device"
chmod 666 "$device"
lpadmin -p "$queue" -v "file://$device" -P "$root/pass.ppd" -E 2>/dev/null || e2e_fail "lpadmin could not add the queue"
lpadmin -d "$queue"

probe() { $E2E_WINE "$WIN_PRINT_PROBE" "$@" 2>&1; }

# Waits until the queue has no job left and the device file holds something.
device_bytes() {
  for ((i = 0; i < 300; i++)); do
    if [ -s "$device" ] && [ -z "$(lpstat -o "$queue" 2>/dev/null)" ]; then return 0; fi
    sleep 0.1
  done
  e2e_fail "nothing arrived in the queue's device file"
}

listing=$(probe list)
grep -qF "printer '$queue' port 'CUPS:$queue'" <<<"$listing" || e2e_fail "queue not listed: $listing"
grep -qF "default '$queue'" <<<"$listing" || e2e_fail "not the default printer: $listing"
grep -qF "profile windows/device '$queue,wineps.drv,CUPS:$queue'" <<<"$listing" || e2e_fail "profile: $listing"

# A report's bytes: CR LF lines, code page 852 letters and frames, a printer
# escape, a form feed, an overstrike pair and bytes no text has.
printf 'Zdublowane\r\n\xa5\x86\xa9\x88\xe4\xa2\x98\xab\xbe \xc9\xcd\xbb\r\n\x1b(s3B\x0c\r\nL\x08/\r\n\x00\x01\xff' > "$root/report.prn"
out=$(probe raw "$queue" "@Z:$root/report.prn")
grep -q "written 43 of 43" <<<"$out" || e2e_fail "raw job: $out"
device_bytes
cmp -s "$root/report.prn" "$device" || e2e_fail "raw job changed on the way: $(od -c "$device" | head -5)"

: > "$device"
out=$(probe gdi "$queue" "Zdublowane")
grep -q "EndDoc: ok" <<<"$out" || e2e_fail "GDI job: $out"
grep -q "dpi 300x300 page 2479x3508" <<<"$out" || e2e_fail "GDI page is not A4 at 300 dpi: $out"
device_bytes
head -1 "$device" | grep -q '^%!PS-Adobe' || e2e_fail "GDI job is not PostScript: $(head -c 100 "$device")"
grep -aq '^%%Pages: 1' "$device" || e2e_fail "GDI job is not one page"
glyphs=$(grep -ao '^/[A-Za-z]* glyphshow' "$device" | cut -d' ' -f1 | tr -d '/\n')
[ "$glyphs" = Zdublowane ] || e2e_fail "GDI page draws '$glyphs'"

# The same through the program's own print system (os/win32, run by its
# test binary): the queue found, ready and the default, the report's bytes
# as one RAW job, and one page drawn by its GDI printer device.
backend() {
  MAPKOD_TEST_QUEUE=$queue MAPKOD_TEST_RAW=$root/report.prn $E2E_WINE "$WIN_OS_TESTS" --gtest_filter="$1" 2>&1
}
: > "$device"
out=$(backend 'Win32PrintQueue.TheQueueIsFoundReadyAndTheDefault:Win32PrintQueue.AQueueJobLeavesAsOneRawDocument')
grep -q "PASSED.*2 tests" <<<"$out" && ! grep -q SKIPPED <<<"$out" || e2e_fail "backend's RAW job: $out"
device_bytes
cmp -s "$root/report.prn" "$device" || e2e_fail "backend's RAW job changed on the way: $(od -c "$device" | head -5)"
: > "$device"
out=$(backend 'Win32PrintQueue.TheGraphicPrinterDrawsOnePage')
grep -q "PASSED.*1 test" <<<"$out" && ! grep -q SKIPPED <<<"$out" || e2e_fail "backend's GDI page: $out"
device_bytes
head -1 "$device" | grep -q '^%!PS-Adobe' || e2e_fail "backend's GDI job is not PostScript: $(head -c 100 "$device")"
grep -aq '^%%Pages: 1' "$device" || e2e_fail "backend's GDI job is not one page"
glyphs=$(grep -ao '^/[A-Za-z]* glyphshow' "$device" | cut -d' ' -f1 | tr -d '/\n')
[ "$glyphs" = Zdublowane ] || e2e_fail "backend's GDI page draws '$glyphs'"

: > "$root/lpt1.out"
ln -sf "$root/lpt1.out" "$WINEPREFIX/dosdevices/lpt1"
out=$(probe device LPT1)
grep -q "WriteFile: ok" <<<"$out" || e2e_fail "LPT1: $out"
[ "$(cat "$root/lpt1.out")" = $'device bytes\r' ] || e2e_fail "LPT1 got: $(od -c "$root/lpt1.out")"
echo "spooler, GDI and LPT1 work under Wine, also through the program's print system"
