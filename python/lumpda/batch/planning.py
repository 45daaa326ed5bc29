"""What a batch converts: the jobs of a source tree, as the library plans them.

For ``tiff`` and ``pdf`` every folder that holds PDA pages becomes one
multi-page document named after the folder, its pages in the natural order
of their names (page2 before page10); ``png`` makes a PNG of every PDA page,
``pda`` the PDA pages of every TIFF (NAME-1.pda, NAME-2.pda, ... for a TIFF
of several pages). The tree is mirrored under the destination from the
source folder's own name on: ARCHIVE/box 1/letter/ gives DST/ARCHIVE/box
1/letter.pdf, and pages right in ARCHIVE give DST/ARCHIVE.pdf. A single file
as the source maps to one output in DST. Other files, hidden names and links
to folders are left alone.
"""
import os
from dataclasses import dataclass

from lumpda import _lumpda

TARGETS = ("tiff", "png", "pda", "pdf")
DOCUMENT_TARGETS = ("tiff", "pdf")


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


@dataclass(frozen=True)
class Plan:
    jobs: list
    failures: list  # (file, what) of inputs that gave no job, such as a folder that cannot be read
    pda_pages: int


def plan(source, destination, target):
    """The Plan that converts the source (a folder tree or a file) into the destination folder."""
    jobs, failures, pda_pages = _lumpda.plan_conversions([os.fsencode(source)], target, os.fsencode(destination))
    return Plan([_job(target, *job) for job in jobs], notes_of(failures), pda_pages)


def _job(target, inputs, output, page_pattern, title, output_root):
    inputs = tuple(os.fsdecode(name) for name in inputs)
    source = os.path.dirname(inputs[0]) if target in DOCUMENT_TARGETS else inputs[0]
    return Job(target, source, inputs, os.fsdecode(output), os.fsdecode(page_pattern), title, os.fsdecode(output_root))


def notes_of(notes):
    """(file, what) of the library's notes, whose bytes are names and text that may hold names."""
    return [(os.fsdecode(file), os.fsdecode(what)) for file, what in notes]
