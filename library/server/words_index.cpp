/*
 * Keeps the recognised words of the archive's pages in memory and searches them by a plain scan.
 * The constructor walks the archive's folders and has AddFolder read each words file, match its
 * pages to the folder's and append them to pages_. Indexed words and query words both go through
 * FoldedWord, so they are compared in the same form. Search returns pointers into pages_, which is
 * filled during construction and not changed afterwards, so hits must not outlive the index.
 */
#include "words_index.h"

#include <sys/stat.h>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>

#include "iiif_addresses.h"
#include "iiif_documents.h"
#include "lumpda_status.h"

namespace lumpda::server {

namespace {

using nlohmann::json;

std::string LastComponent(const std::string& name)
{
    const size_t slash = name.rfind('/');
    return slash == std::string::npos ? name : name.substr(slash + 1);
}

// Bytes from 0x80 up count as part of a word, so a UTF-8 letter at either end is not cut apart;
// punctuation outside ASCII therefore stays on too.
bool IsAsciiWordByte(unsigned char c) { return c >= 0x80 || std::isalnum(c); }

// The box scaled from the size the words were read at to the page's.
std::array<int32_t, 4> ScaledBox(const json& box, double xScale, double yScale)
{
    std::array<int32_t, 4> scaled{};
    // Even positions are left and right and take the horizontal scale, odd ones top and bottom.
    // Adding 0.5 before the cut rounds to the nearest pixel: 101 at scale 0.5 gives 51. A box with
    // fewer than four numbers throws a json exception, which AddFolder catches.
    for (size_t i = 0; i < scaled.size(); ++i)
        scaled[i] = static_cast<int32_t>(box.at(i).get<double>() * (i % 2 == 0 ? xScale : yScale) + 0.5);
    return scaled;
}

std::vector<IndexedWord> WordsOf(const json& page, const PageAttributes& attributes)
{
    // A missing or zero size leaves the boxes unscaled. Words read at width 1000 on a page 2000
    // wide get the scale 2, so a left edge of 150 becomes 300.
    const double width = page.value("width", 0.0), length = page.value("length", 0.0);
    const double xScale = width > 0 ? attributes.width / width : 1.0;
    const double yScale = length > 0 ? attributes.length / length : 1.0;
    std::vector<IndexedWord> words;
    for (const json& block : page.at("blocks"))
        for (const json& line : block.at("lines"))
            for (const json& word : line.at("words")) {
                const std::string text = word.at("text").get<std::string>();
                words.push_back({text, FoldedWord(text), ScaledBox(word.at("box"), xScale, yScale)});
            }
    return words;
}

// The query's first words, so that a long query costs no more than a few words.
std::vector<std::string> QueryWords(const std::string& query)
{
    std::vector<std::string> terms;
    std::istringstream spaced(query);
    std::string term;
    // A term that folds to nothing, such as "--", is dropped and does not count towards the limit.
    while (terms.size() < kMostQueryWords && spaced >> term)
        if (const std::string folded = FoldedWord(term); !folded.empty()) terms.push_back(folded);
    return terms;
}

} // namespace

// "(Hello," becomes "hello", while punctuation inside a word stays, as in "don't". A word of ASCII
// punctuation alone gives "".
std::string FoldedWord(const std::string& word)
{
    size_t first = 0, end = word.size();
    while (first < end && !IsAsciiWordByte(static_cast<unsigned char>(word[first]))) ++first;
    while (end > first && !IsAsciiWordByte(static_cast<unsigned char>(word[end - 1]))) --end;
    std::string folded = word.substr(first, end - first);
    for (char& c : folded) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return folded;
}

WordsIndex::WordsIndex(const ArchiveFolder& archive, const std::string& archiveName, const std::string& tree,
                       std::vector<std::string>& problems)
{
    // Checked up front because AddFolder passes over a missing words file in silence: a wrong tree
    // would otherwise look like an archive without text.
    struct stat status {};
    if (stat(tree.c_str(), &status) != 0)
        throw Error(ERR_OPEN_FAILED, tree, "cannot read the recognised words there", std::strerror(errno), errno);
    if (!S_ISDIR(status.st_mode)) throw Error(ERR_OPEN_FAILED, tree, "cannot read the recognised words there", "it is no folder");
    // Depth first, the folder's own pages before its subfolders', as the tree shows them.
    std::vector<std::string> folders{""};
    while (!folders.empty()) {
        const std::string folder = folders.back();
        folders.pop_back();
        FolderListing listing;
        // A folder that cannot be listed is left out together with its subfolders, as they are
        // pushed only from its listing.
        if (!archive.List(folder, listing)) continue;
        const std::string wordsFile = tree + "/" + archiveName + (folder.empty() ? "" : "/" + folder) + ".json";
        if (!listing.pages.empty()) AddFolder(archive, folder, listing, wordsFile, problems);
        // Pushed in reverse because the last one pushed is taken first: with subfolders a and b, a
        // and everything below it come before b.
        for (auto sub = listing.folders.rbegin(); sub != listing.folders.rend(); ++sub)
            folders.push_back(JoinedName(folder, *sub));
    }
}

void WordsIndex::AddFolder(const ArchiveFolder& archive, const std::string& folder, const FolderListing& listing,
                           const std::string& wordsFile, std::vector<std::string>& problems)
{
    std::ifstream file(wordsFile);
    if (!file) return;
    // Each page by its name as the words file shows it (any bytes that are not UTF-8 as \xHH).
    std::map<std::string, std::pair<std::string, PageAttributes>> pages;
    // The printable name is only the key for matching; the value keeps the name's real bytes, from
    // which the page's name in the index is made.
    for (const auto& [page, attributes] : ReadablePages(archive, folder, listing))
        pages[PrintableText(LastComponent(page))] = {LastComponent(page), attributes};
    // All of the file's pages or none of them.
    std::vector<IndexedPage> read;
    try {
        const json words = json::parse(file);
        for (const json& page : words.at("pages")) {
            const std::string name = LastComponent(page.at("source").get<std::string>());
            const auto found = pages.find(name);
            if (found == pages.end()) continue; // a page no longer in the archive
            read.push_back({folder, JoinedName(folder, found->second.first), WordsOf(page, found->second.second)});
        }
        // Reached only when the whole file was read: a json exception on any page skips this, so
        // pages_ gains nothing from that file.
        pages_.insert(pages_.end(), std::make_move_iterator(read.begin()), std::make_move_iterator(read.end()));
    } catch (const json::exception& failure) {
        problems.push_back(DisplayName(wordsFile) + ": not a words file that can be read (" + failure.what() + ")");
    }
}

std::vector<PageHit> WordsIndex::Search(const std::string& query, size_t most) const
{
    const std::vector<std::string> terms = QueryWords(query);
    std::vector<PageHit> hits;
    // An empty term would be found in every word, so a query without usable words ends here with
    // no hits.
    if (terms.empty()) return hits;
    for (const IndexedPage& page : pages_) {
        PageHit hit{&page, {}};
        // A term matches anywhere inside a word, so "art" finds "part", and one matching term is
        // enough. The break keeps a word that matches several terms from being listed twice.
        for (const IndexedWord& word : page.words)
            for (const std::string& term : terms)
                if (word.folded.find(term) != std::string::npos) {
                    hit.words.push_back(&word);
                    break;
                }
        if (hit.words.empty()) continue;
        hits.push_back(std::move(hit));
        if (hits.size() == most) break;
    }
    return hits;
}

} // namespace lumpda::server
