"""The batch's progress bar, drawn on a terminal only."""
import time

_WIDTH = 24
_REDRAWS_PER_SECOND = 10


class ProgressBar:
    """One line, redrawn in place at most ten times a second: documents and
    pages done, the rate and the time left."""

    def __init__(self, stream, documents, pages=0):
        """`pages` is the number of pages to do where it is known (0 where not: TIFF pages)."""
        self._stream = stream
        self._documents = documents
        self._pages_planned = pages
        self._done = 0
        self._pages = 0  # done, skipped ones too
        self._converted = 0  # pages converted, for the rate
        self._start = time.monotonic()
        self._drawn = 0.0

    def advance(self, pages, converted):
        """Counts one finished document of `pages` pages, `converted` of them converted now."""
        self._done += 1
        self._pages += pages
        self._converted += converted
        now = time.monotonic()
        if now - self._drawn >= 1 / _REDRAWS_PER_SECOND or self._done == self._documents:
            self._drawn = now
            self._draw(now)

    def close(self):
        if self._drawn:
            self._stream.write("\n")
            self._stream.flush()

    def _draw(self, now):
        elapsed = max(now - self._start, 1e-6)
        share = self._done / self._documents if self._documents else 1.0
        filled = round(share * _WIDTH)
        left = elapsed / self._done * (self._documents - self._done) if self._done else 0.0
        pages = f"{self._pages}/{self._pages_planned}" if self._pages_planned else f"{self._pages}"
        self._stream.write(f"\r[{'#' * filled}{'.' * (_WIDTH - filled)}] {self._done}/{self._documents} documents, "
                           f"{pages} pages, {self._converted / elapsed:.0f} pages/s, {_clock(left)} left\x1b[K")
        self._stream.flush()


def _clock(seconds):
    minutes, seconds = divmod(int(seconds + 0.5), 60)
    hours, minutes = divmod(minutes, 60)
    return f"{hours}:{minutes:02d}:{seconds:02d}" if hours else f"{minutes}:{seconds:02d}"
