#!/usr/bin/python3
"""Reads the job's tables with python3-dbf, an independent reader, for the
end-to-end tests.

  job_tables.py codes FILE            the INDEKS of every record, deleted ones
                                      too, one per line, trailing blanks kept
                                      and the record's deletion shown as "*"
  job_tables.py same-but-indeks A B   exit 0 when the tables A and B agree in
                                      every field but INDEKS and in deletion
  job_tables.py write-without FILE FIELD
                                      writes a document-lines table that lacks
                                      FIELD (three rows)
"""
import sys

import dbf


def open_table(path):
    t = dbf.Table(path, codepage="cp852")
    t.open(dbf.READ_ONLY)
    return t


def raw(record, name):
    # The stored bytes as text, blanks kept (python3-dbf strips nothing for C
    # fields when read this way).
    return record[name]


def codes(path):
    t = open_table(path)
    for r in t:
        print(("*" if dbf.is_deleted(r) else " ") + raw(r, "indeks"))
    t.close()


def same_but_indeks(a, b):
    ta, tb = open_table(a), open_table(b)
    if ta.field_names != tb.field_names or len(ta) != len(tb):
        print("structure or size differs", file=sys.stderr)
        return 1
    for i, (ra, rb) in enumerate(zip(ta, tb)):
        if dbf.is_deleted(ra) != dbf.is_deleted(rb):
            print("deletion differs in record", i + 1, file=sys.stderr)
            return 1
        for name in ta.field_names:
            if name != "indeks" and ra[name] != rb[name]:
                print("field", name, "differs in record", i + 1, file=sys.stderr)
                return 1
    return 0


def write_without(path, field):
    specs = {"nr_dok": "nr_dok C(10)", "mag": "mag C(1)", "indeks": "indeks C(8)"}
    del specs[field.lower()]
    t = dbf.Table(path, "; ".join(specs.values()), dbf_type="db3", codepage="cp852")
    t.open(dbf.READ_WRITE)
    for n in range(3):
        row = {"nr_dok": "WZ/%d/24" % n, "mag": "1", "indeks": "A0001"}
        t.append(tuple(row[k] for k in specs))
    t.close()


if __name__ == "__main__":
    cmd = sys.argv[1]
    if cmd == "codes":
        codes(sys.argv[2])
    elif cmd == "same-but-indeks":
        sys.exit(same_but_indeks(sys.argv[2], sys.argv[3]))
    elif cmd == "write-without":
        write_without(sys.argv[2], sys.argv[3])
    else:
        sys.exit("unknown command " + cmd)
