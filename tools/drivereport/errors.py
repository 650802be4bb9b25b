"""The one error of drivereport: a message naming the file (and line) at fault."""


class ReportError(Exception):
    """A failure the command reports as one line and a non-zero exit status."""
