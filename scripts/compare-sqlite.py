#!/usr/bin/env python3
"""Compares the tables of two SQLite files value by value: for every table of
the first file (shadow tables of virtual tables and sqlite_ tables left out)
the second must hold the same rows, in rowid order where the table has
rowids, with the same storage class (typeof) and the same value: integers
exactly, REAL values bit for bit, texts and blobs byte for byte.

    scripts/compare-sqlite.py SOURCE.db TARGET.db [TABLE ...]

Prints one line per table and the first differences; exit status 0 when
everything is identical, 1 otherwise. Independent of Quernmill: it uses only
Python's sqlite3 module.
"""
import sqlite3
import struct
import sys


def connect(path):
    c = sqlite3.connect("file:" + path + "?mode=ro", uri=True)
    c.text_factory = bytes
    return c


def tables(c):
    rows = c.execute("select name, sql from sqlite_master where type = 'table' and name not like 'sqlite_%'").fetchall()
    names = [r[0].decode() for r in rows]
    shadow = set()
    try:
        for r in c.execute("select name from pragma_table_list where type = 'shadow'"):
            shadow.add(r[0].decode())
    except sqlite3.Error:
        pass
    return [n for n in names if n not in shadow]


def exact(v):
    # REAL values compare by their bits; every other value as Python holds it.
    if isinstance(v, float):
        return ("real", struct.pack("<d", v))
    return (type(v).__name__, v)


def rows(c, table):
    q = '"' + table.replace('"', '""') + '"'
    cols = [r[1].decode() for r in c.execute("select * from pragma_table_xinfo(?) where hidden in (0, 1)", (table,))]
    sel = ", ".join('typeof("%s"), "%s"' % (x.replace('"', '""'), x.replace('"', '""')) for x in cols)
    try:
        return cols, c.execute("select %s from %s order by rowid" % (sel, q)).fetchall()
    except sqlite3.Error:
        return cols, c.execute("select %s from %s order by 1, 2" % (sel, q)).fetchall()


def main():
    if len(sys.argv) < 3:
        print(__doc__)
        return 2
    a, b = connect(sys.argv[1]), connect(sys.argv[2])
    wanted = sys.argv[3:] or tables(a)
    failed = False
    for t in wanted:
        ca, ra = rows(a, t)
        try:
            cb, rb = rows(b, t)
        except sqlite3.Error as e:
            print("%s: missing in the target (%s)" % (t, e))
            failed = True
            continue
        diffs = []
        if len(ra) != len(rb):
            diffs.append("row counts differ: %d and %d" % (len(ra), len(rb)))
        for n, (x, y) in enumerate(zip(ra, rb), 1):
            for k in range(0, len(x), 2):
                col = ca[k // 2]
                k2 = 2 * cb.index(col) if col in cb else None
                if k2 is None:
                    diffs.append("column %s missing in the target" % col)
                    break
                if x[k] != y[k2] or exact(x[k + 1]) != exact(y[k2 + 1]):
                    diffs.append("row %d column %s: %s %r, target %s %r" % (n, col, x[k].decode(), x[k + 1],
                                                                            y[k2].decode(), y[k2 + 1]))
        print("%s: %d rows, %s" % (t, len(ra), "identical" if not diffs else "%d differences" % len(diffs)))
        for d in diffs[:5]:
            print("  " + d)
        failed = failed or bool(diffs)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
