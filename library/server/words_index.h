// The recognised words of an archive's pages, for search: read once when the
// server starts from the words files that `pdatool ocr -r ARCHIVE -O TREE
// --format json` makes (TREE/NAME.json for the pages of the top folder,
// TREE/NAME/FOLDER.json for those of FOLDER, NAME the archive folder's own
// name), each file's pages matched to the folder's pages by file name and
// their boxes scaled to the page where the words were read at another size.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "archive_folder.h"

namespace lumpda::server {

struct IndexedWord {
    std::string text;
    std::string folded;             // lower case, without the punctuation around it
    std::array<int32_t, 4> box{};   // left, top, right, bottom in the page's pixels
};

struct IndexedPage {
    std::string folder;             // the document's folder in the archive ("" the top)
    std::string page;               // the page's name in the archive
    std::vector<IndexedWord> words;
};

// The most words of a query that search looks for; it leaves out the rest.
constexpr size_t kMostQueryWords = 16;

// A page that matched and its words that did.
struct PageHit {
    const IndexedPage* page = nullptr;
    std::vector<const IndexedWord*> words;
};

// The word as search compares it: ASCII letters in lower case, the bytes
// that are no letter or digit (ASCII) at either end left out.
std::string FoldedWord(const std::string& word);

class WordsIndex {
public:
    // Words files that are missing are documents without text; each one
    // that cannot be read is a line of `problems`, naming it. Throws
    // lumpda::Error (ERR_OPEN_FAILED) when the tree is no folder.
    WordsIndex(const ArchiveFolder& archive, const std::string& archiveName, const std::string& tree,
               std::vector<std::string>& problems);

    // The pages, in the archive's order, with a word that holds one of the
    // query's first kMostQueryWords words (apart by spaces), at most `most` of them.
    std::vector<PageHit> Search(const std::string& query, size_t most) const;

    size_t pageCount() const { return pages_.size(); }

private:
    void AddFolder(const ArchiveFolder& archive, const std::string& folder, const FolderListing& listing,
                   const std::string& wordsFile, std::vector<std::string>& problems);

    std::vector<IndexedPage> pages_;
};

} // namespace lumpda::server
