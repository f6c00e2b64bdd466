"""Packs files into a zip that any build of one commit makes byte for byte alike:
    python3 cmake/pack_zip.py OUT.zip DIR FILE...   (FILE: paths under DIR)
Sorted; each entry dated SOURCE_DATE_EPOCH (2026-01-01 without it) in UTC, with the permissions
rw-r--r--, and nothing of the builder's (no owner, no local time, no extra fields)."""
import os
import sys
import time
import zipfile


def main():
    out, base, names = sys.argv[1], sys.argv[2], sorted(sys.argv[3:])
    epoch = int(os.environ.get("SOURCE_DATE_EPOCH", "1767225600"))  # 2026-01-01 00:00 UTC
    date = time.gmtime(max(epoch, 315532800))[:6]  # a zip's dates start in 1980
    with zipfile.ZipFile(out + ".part", "w") as z:
        for name in names:
            entry = zipfile.ZipInfo(name, date_time=date)
            entry.create_system = 3  # Unix, for the permissions below
            entry.external_attr = 0o100644 << 16
            entry.compress_type = zipfile.ZIP_DEFLATED
            with open(os.path.join(base, name), "rb") as f:
                z.writestr(entry, f.read(), compresslevel=9)
    os.replace(out + ".part", out)


if __name__ == "__main__":
    main()
