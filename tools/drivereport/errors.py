"""The one error of drivereport: a message naming the file (and line) at fault;
and reading the small CSV files a study gives (participants, regions of
interest) with it."""
import csv


class ReportError(Exception):
    """A failure the command reports as one line and a non-zero exit status."""


def read_csv_rows(path: str) -> list[list[str]]:
    """The rows of a small CSV file (UTF-8, a byte-order mark allowed)."""
    try:
        with open(path, newline="", encoding="utf-8-sig") as f:
            return list(csv.reader(f))
    except OSError as e:
        raise ReportError(f"{path}: cannot read: {e.strerror}") from None
    except UnicodeDecodeError:
        raise ReportError(f"{path}:1: not a text file") from None
