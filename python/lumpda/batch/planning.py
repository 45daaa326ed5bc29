"""What a batch converts: the jobs of a source tree, as the library plans them.

For ``tiff`` and ``pdf`` every folder that holds PDA pages becomes one
multi-page document named after the folder, its pages in the natural order
of their names (page2 before page10); ``png`` makes a PNG of every PDA page,
``pda`` the PDA pages of every TIFF (NAME-1.pda, NAME-2.pda, ... for a TIFF
of several pages). ``text``, ``hocr`` and ``json`` are documents as ``pdf``
is: the recognised text of a folder's pages in one file (NAME.txt, NAME.hocr,
NAME.json), as ``pdatool ocr`` writes them; a ``pdf`` made with the pages'
text is ``pdatool to-pdf --ocr``'s. The tree is mirrored under the destination from the
source folder's own name on: ARCHIVE/box 1/letter/ gives DST/ARCHIVE/box
1/letter.pdf, and pages right in ARCHIVE give DST/ARCHIVE.pdf. A single file
as the source maps to one output in DST. Other files, hidden names and links
to folders are left alone.
"""
import os
from dataclasses import dataclass

from lumpda import _lumpda

TARGETS = ("tiff", "png", "pda", "pdf", "text", "hocr", "json")
# The targets whose pages are recognised, always.
TEXT_TARGETS = ("text", "hocr", "json")
DOCUMENT_TARGETS = ("tiff", "pdf") + TEXT_TARGETS
# The library's names of targets whose names here are pdatool ocr's formats.
_LIBRARY_NAMES = {"json": "words"}


@dataclass(frozen=True)
class Job:
    """One output to make (for a TIFF of several pages, one set of outputs)."""

    target: str
    source: str  # the folder of a document's pages, or the one file: for messages and the report
    inputs: tuple  # the sources, in the order of the pages
    output: str
    page_pattern: str = ""
    title: str = ""
    output_root: str = ""  # the destination folder, under which the library lays the output out
    languages: str = ""  # the recognition's ("deu+eng"), for text targets and a PDF's text layer; "" for none


@dataclass(frozen=True)
class Plan:
    jobs: list
    failures: list  # (file, what) of inputs that gave no job, such as a folder that cannot be read
    pda_pages: int


def plan(source, destination, target, languages=""):
    """The Plan that converts the source (a folder tree or a file) into the
    destination folder, its pages recognised in the `languages` where they are."""
    jobs, failures, pda_pages = _lumpda.plan_conversions([os.fsencode(source)], library_target(target),
                                                         os.fsencode(destination))
    return Plan([_job(target, languages, *job) for job in jobs], notes_of(failures), pda_pages)


def library_target(target):
    """The library's name of a target."""
    return _LIBRARY_NAMES.get(target, target)


def _job(target, languages, inputs, output, page_pattern, title, output_root):
    inputs = tuple(os.fsdecode(name) for name in inputs)
    source = os.path.dirname(inputs[0]) if target in DOCUMENT_TARGETS else inputs[0]
    return Job(target, source, inputs, os.fsdecode(output), os.fsdecode(page_pattern), title, os.fsdecode(output_root),
               languages)


def notes_of(notes):
    """(file, what) of the library's notes, whose bytes are names and text that may hold names."""
    return [(os.fsdecode(file), os.fsdecode(what)) for file, what in notes]
