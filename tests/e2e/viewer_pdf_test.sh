#!/usr/bin/env bash
# The whole job on the sample data with the PDF step enabled: the report shows
# in the viewer and scrolls, Esc leads to "Podmienic ?", and because PDF.TXT
# and this station's request file exist, the PDF is written under PDF/ when the
# viewer closes. The station number comes from racho.ini (3 for this
# computer), so the request file is PDF03.TXT.
source "$(dirname "$0")/lib.sh"
: "${MAPKOD_BINARY_DIR:?}"
SAMPLE="$MAPKOD_BINARY_DIR/tools/mapkod-sample"
need qpdf command -v qpdf
need "pdftotext (poppler-utils)" command -v pdftotext

dir=$(mktemp -d)
trap 'e2e_cleanup; rm -rf "$dir"' EXIT
"$SAMPLE" "$dir" >/dev/null
printf '[System]\r\nStation=1\r\n[KASA3]\r\nStation=3\r\n' > "$dir/racho.ini"
: > "$dir/PDF.TXT"
echo "request" > "$dir/PDF03.TXT"
echo "other station" > "$dir/PDF01.TXT"

e2e_start "$dir" "COMPUTERNAME=KASA3 $MAPKOD_BIN"
e2e_wait_for "| NEW_INDEKS |"
e2e_wait_for "Esc-Wyjscie"

# PgDn shows the end of the report (its form-feed line), PgUp the top again.
e2e_keys NPage
e2e_wait_settled "♀"
e2e_screen | grep -qF "| NEW_INDEKS |" && e2e_fail "PgDn did not scroll"
e2e_keys PPage
e2e_wait_for "| NEW_INDEKS |"

e2e_keys Escape
e2e_wait_for "Podmienic ?"
e2e_keys n
code=$(e2e_wait_exit 20)
[ "$code" = 0 ] || e2e_fail "exit code $code"

pdf=$(find "$dir" -maxdepth 2 -ipath "$dir/pdf/*.pdf" | head -1)
[ -n "$pdf" ] || e2e_fail "no PDF under PDF/: $(ls -R "$dir")"
[ ! -e "$dir/PDF03.TXT" ] || e2e_fail "the request file PDF03.TXT was not consumed"
[ -e "$dir/PDF01.TXT" ] || e2e_fail "another station's request file was touched"
qpdf --check "$pdf" >/dev/null || e2e_fail "qpdf rejects $pdf"
pdftotext -layout "$pdf" - | grep -q "NEW_INDEKS" || e2e_fail "report text missing from the PDF"
echo "1 passed, 0 failed"
