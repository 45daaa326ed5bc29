"""Fixtures of the Python package's tests."""
import os

import pytest

from support import make_tiff, pdatool, test_pattern


@pytest.fixture(scope="session", autouse=True)
def url_cache(tmp_path_factory):
    """URLs are cached under XDG_CACHE_HOME: the tests' own folder, not the user's."""
    os.environ["XDG_CACHE_HOME"] = str(tmp_path_factory.mktemp("cache"))


@pytest.fixture
def page_file(tmp_path):
    """A Group 4 PDA page of a test pattern written by pdatool, with its ink."""
    ink = test_pattern(301, 203)
    tiff = make_tiff(str(tmp_path), "g4", ink)
    pda = str(tmp_path / "page.pda")
    pdatool("from-tiff", tiff, "-o", pda)
    return pda, ink
