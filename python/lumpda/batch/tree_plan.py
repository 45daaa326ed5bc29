"""What a batch converts: the jobs of a source tree for a target format.

The layout: for ``tiff`` and ``pdf`` every folder that holds PDA pages
becomes one multi-page document named after the folder, its pages in the
natural order of their names (page2 before page10); for ``png`` every PDA page
becomes a PNG, and for ``pda`` every TIFF becomes PDA pages. The tree is
mirrored under the destination: SRC/box1/letter/ gives DST/box1/letter.pdf,
SRC/box1/scan.pda gives DST/box1/scan.png. Pages right in SRC make a document
named after SRC itself. A single file as the source maps to one output in DST.
Files of other kinds are left out.
"""
import os
import re
from dataclasses import dataclass

# Each target: the inputs it takes (by their name's ending, in any case) and its outputs' ending.
INPUTS = {"tiff": (".pda",), "pdf": (".pda",), "png": (".pda",), "pda": (".tif", ".tiff")}
OUTPUT_ENDINGS = {"tiff": ".tif", "pdf": ".pdf", "png": ".png", "pda": ".pda"}
# The targets whose outputs hold all the pages of a folder.
FOLDER_TARGETS = ("tiff", "pdf")


@dataclass(frozen=True)
class Job:
    """One output to make: from its sources (a folder's pages in order, or one file)."""

    target: str
    source: str  # the folder or the file, for messages and the report
    inputs: tuple
    output: str


def natural_key(name):
    """Sorts names as people count: page2 before page10, case aside."""
    return [int(part) if part.isdigit() else part.casefold() for part in re.split(r"(\d+)", name)]


def plan(source, destination, target):
    """The jobs that convert the source (a folder or a file) into the destination folder."""
    if not os.path.isdir(source):
        return [_job_of_file(source, destination, target)]
    skipped = os.path.realpath(destination)
    jobs = []
    for folder, subfolders, files in os.walk(source):
        # The destination may lie inside the source: its outputs are no inputs.
        subfolders[:] = sorted((name for name in subfolders
                                if os.path.realpath(os.path.join(folder, name)) != skipped), key=natural_key)
        inputs = sorted((name for name in files if _takes(target, os.path.join(folder, name))), key=natural_key)
        mirror = os.path.join(destination, os.path.relpath(folder, source))
        if target in FOLDER_TARGETS:
            if inputs:
                jobs.append(_folder_job(folder, inputs, mirror, target, source, destination))
        else:
            jobs.extend(Job(target, path, (path,), _output_for(path, mirror, target))
                        for path in (os.path.join(folder, name) for name in inputs))
    return jobs


def _takes(target, path):
    return path.lower().endswith(INPUTS[target]) and os.path.isfile(path)


def _folder_job(folder, inputs, mirror, target, source, destination):
    if os.path.samefile(folder, source):
        name = os.path.basename(os.path.abspath(source))
        output = os.path.join(destination, name + OUTPUT_ENDINGS[target])
    else:
        output = os.path.normpath(mirror) + OUTPUT_ENDINGS[target]
    return Job(target, folder, tuple(os.path.join(folder, name) for name in inputs), output)


def _job_of_file(path, destination, target):
    return Job(target, path, (path,), _output_for(path, destination, target))


def _output_for(path, folder, target):
    stem = os.path.splitext(os.path.basename(path))[0]
    return os.path.normpath(os.path.join(folder, stem + OUTPUT_ENDINGS[target]))
