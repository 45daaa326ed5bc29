// The layout of a batch: which outputs to make from which sources.
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <filesystem>
#include <map>
#include <strings.h>
#include <sys/stat.h>

#include "lumpda_batch.hpp"
#include "lumpda_status.h"
#include "output_names.h"

namespace lumpda {

namespace {

namespace fs = std::filesystem;

// TIFF files are read from TIFF sources; every other target reads PDA documents.
bool ReadsTiff(Target target) { return target == Target::Pda; }
// Tiff and Pdf make one document of many pages; Png and Pda map a file to a file.
bool MakesDocuments(Target target) { return target != Target::Png && target != Target::Pda; }

bool HasExtension(const std::string& name, const char* extension)
{
    size_t length = std::strlen(extension);
    return name.size() > length && strcasecmp(name.c_str() + name.size() - length, extension) == 0;
}

bool IsSource(const std::string& name, Target target)
{
    if (ReadsTiff(target)) return HasExtension(name, ".tif") || HasExtension(name, ".tiff");
    return HasExtension(name, ".pda");
}

bool IsFolder(const std::string& path)
{
    struct stat s {};
    return stat(path.c_str(), &s) == 0 && S_ISDIR(s.st_mode);
}

std::string Join(const std::string& folder, const std::string& name)
{
    if (folder.empty()) return name;
    return folder.back() == '/' ? folder + name : folder + "/" + name;
}

} // namespace

std::string MirroredFolderName(const std::string& path)
{
    fs::path normal = fs::path(path).lexically_normal();
    std::string name = normal.has_filename() ? normal.filename().string() : normal.parent_path().filename().string();
    if (name.empty() || name == "." || name == "..") {
        std::error_code ignored;
        name = fs::weakly_canonical(path, ignored).filename().string();
    }
    return name.empty() ? "root" : name;
}

namespace {

// Where outputs of a folder tree go without an output folder: beside the input folder.
std::string ParentOf(const std::string& path)
{
    fs::path normal = fs::path(path).lexically_normal();
    if (!normal.has_filename()) normal = normal.parent_path();
    return normal.parent_path().string();
}

std::string FileName(const std::string& name)
{
    size_t slash = name.find_last_of('/');
    return slash == std::string::npos ? name : name.substr(slash + 1);
}

class Planner {
public:
    explicit Planner(const PlanOptions& options) : options_(options), extension_(TargetExtension(options.target)) {}

    ConversionPlan Run(const std::vector<std::string>& inputs)
    {
        std::vector<std::string> files;
        for (const std::string& input : inputs) {
            if (!NamesLocalFile(input) || !IsFolder(LocalPath(input))) {
                files.push_back(input);
                continue;
            }
            if (!options_.recursive) {
                Fail(input, "is a folder", NoteKind::FolderGiven);
                continue;
            }
            if (!options_.output.empty())
                throw Error(ERR_INVALID_PARAMETER, "", "one output cannot take the documents of folders: each is named "
                                                       "after its folder");
            std::string root = LocalPath(input);
            outputRoot_ = options_.outputFolder.empty() ? ParentOf(root) : options_.outputFolder;
            VisitFolder(root, Join(outputRoot_, MirroredFolderName(root)));
        }
        PlanFiles(files);
        DropSharedOutputs();
        return std::move(plan_);
    }

private:
    void Fail(const std::string& name, const std::string& what, NoteKind kind = NoteKind::Other)
    {
        plan_.failures.push_back({DisplayName(name), what, kind});
    }

    void Add(ConversionJob job)
    {
        if (!ReadsTiff(job.target)) plan_.pdaPages += static_cast<int64_t>(job.sources.size());
        plan_.jobs.push_back(std::move(job));
    }

    // A job whose output the plan named below `root`.
    ConversionJob Job(std::vector<std::string> sources, std::string output, const std::string& root,
                      std::string title = "") const
    {
        ConversionJob job;
        job.target = options_.target;
        job.sources = std::move(sources);
        job.output = std::move(output);
        job.title = std::move(title);
        job.outputNamed = false;
        job.outputRoot = root;
        return job;
    }

    // The output of a file given by name, named after it in the output folder or beside it.
    ConversionJob JobOfFile(const std::string& input) const
    {
        std::string named = OutputNameFor(input, extension_);
        if (!options_.outputFolder.empty()) {
            std::string output = Join(options_.outputFolder, FileName(named));
            return Job({input}, output, options_.outputFolder, TitleOf(output));
        }
        const size_t slash = named.rfind('/');
        return Job({input}, named, slash == std::string::npos ? "" : named.substr(0, slash + 1), TitleOf(named));
    }

    // What a job is made from, as its failures name it: its folder, or its one source.
    static std::string MadeFrom(const ConversionJob& job)
    {
        const std::string& first = job.sources.at(0);
        if (!MakesDocuments(job.target) || job.sources.size() > 1 || job.outputNamed) return DisplayName(first);
        const size_t slash = first.rfind('/');
        return DisplayName(slash == std::string::npos ? "." : first.substr(0, slash));
    }

    // The outputs a job makes: a TIFF's pages each have one of their own
    // (a.tif of two pages makes a-1.pda and a-2.pda), counted here so that
    // they meet the outputs of the other jobs. A TIFF that cannot be read
    // now fails when it is converted; one that is no regular file (a FIFO)
    // is read only then.
    static std::vector<std::string> OutputsOf(const ConversionJob& job)
    {
        const std::string& source = job.sources.at(0);
        struct stat file {};
        if (!ReadsTiff(job.target) || job.outputNamed || !NamesLocalFile(source) ||
            stat(LocalPath(source).c_str(), &file) != 0 || !S_ISREG(file.st_mode))
            return {job.output};
        int pages = 1;
        try {
            pages = TiffReader(source).pageCount();
        } catch (const Error&) {
        }
        std::vector<std::string> outputs;
        for (int page = 1; page <= pages; ++page) outputs.push_back(NameOfTiffPage(job.output, job.pagePattern, page, pages));
        return outputs;
    }

    // Jobs of one output (a.pda and a.PDA, two folders of one name under
    // one output folder, a page of a.tif and a-1.tif) are dropped together,
    // whatever order they would run in: one would silently take the place
    // of the other.
    void DropSharedOutputs()
    {
        struct Makers {
            std::string output; // as the first job names it
            std::vector<size_t> jobs;
        };
        std::map<std::string, Makers> byOutput;
        for (size_t i = 0; i < plan_.jobs.size(); ++i)
            for (const std::string& output : plan_.jobs.size() > 1 ? OutputsOf(plan_.jobs[i]) : std::vector<std::string>{}) {
                Makers& makers = byOutput[fs::path(output).lexically_normal().string()];
                if (makers.jobs.empty()) makers.output = output;
                if (makers.jobs.empty() || makers.jobs.back() != i) makers.jobs.push_back(i);
            }
        std::vector<bool> dropped(plan_.jobs.size(), false);
        for (const auto& [normal, makers] : byOutput) {
            const std::vector<size_t>& jobs = makers.jobs;
            if (jobs.size() < 2) continue;
            std::string from;
            for (size_t n = 0; n < jobs.size(); ++n) {
                from += (n == 0 ? "" : n + 1 == jobs.size() ? " and " : ", ") + MadeFrom(plan_.jobs[jobs[n]]);
                dropped[jobs[n]] = true;
            }
            Fail(makers.output, std::string(jobs.size() == 2 ? "would be made from both " : "would be made from each of ") + from + ", so none of them is converted");
        }
        std::vector<ConversionJob> kept;
        for (size_t i = 0; i < plan_.jobs.size(); ++i) {
            if (!dropped[i]) kept.push_back(std::move(plan_.jobs[i]));
            else if (!ReadsTiff(plan_.jobs[i].target)) plan_.pdaPages -= static_cast<int64_t>(plan_.jobs[i].sources.size());
        }
        plan_.jobs = std::move(kept);
    }

    void PlanFiles(const std::vector<std::string>& files)
    {
        if (files.empty()) return;
        if (!options_.output.empty()) {
            if (!MakesDocuments(options_.target) && files.size() > 1)
                throw Error(ERR_INVALID_PARAMETER, "",
                            "one output takes one file; with several, each output is named after its input");
            ConversionJob job = Job(files, options_.output, "", TitleOf(options_.output));
            job.outputNamed = true;
            Add(std::move(job));
            return;
        }
        for (const std::string& file : files) Add(JobOfFile(file));
    }

    static std::string TitleOf(const std::string& output)
    {
        std::string name = FileName(LocalPath(output));
        size_t dot = name.rfind('.');
        return dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
    }

    // A folder and its tree: `mirror` is the folder's place in the output tree.
    void VisitFolder(const std::string& folder, const std::string& mirror)
    {
        std::vector<std::string> sources;
        std::vector<std::string> folders;
        if (!ListFolder(folder, sources, folders)) return;
        if (MakesDocuments(options_.target)) {
            if (!sources.empty()) {
                std::vector<std::string> pages;
                for (const std::string& name : sources) pages.push_back(Join(folder, name));
                Add(Job(std::move(pages), mirror + extension_, outputRoot_, FileName(mirror)));
            }
        } else {
            for (const std::string& name : sources)
                Add(Job({Join(folder, name)}, Join(mirror, ReplaceExtension(name, extension_)), outputRoot_));
        }
        for (const std::string& name : folders) VisitFolder(Join(folder, name), Join(mirror, name));
    }

    // The source files and the folders in a folder, each in natural order.
    bool ListFolder(const std::string& folder, std::vector<std::string>& sources, std::vector<std::string>& folders)
    {
        DIR* listing = opendir(folder.c_str());
        if (!listing) {
            Fail(folder, std::string("cannot read the folder: ") + std::strerror(errno));
            return false;
        }
        errno = 0;
        while (dirent* entry = readdir(listing)) {
            std::string name = entry->d_name;
            if (name.empty() || name[0] == '.') continue; // hidden names, ours among them (temporary outputs)
            struct stat link {};
            struct stat target {};
            std::string path = Join(folder, name);
            if (lstat(path.c_str(), &link) != 0) continue; // gone in the meantime
            if (S_ISDIR(link.st_mode)) folders.push_back(name);
            else if (IsSource(name, options_.target) && stat(path.c_str(), &target) == 0 && S_ISREG(target.st_mode))
                sources.push_back(name);
            errno = 0;
        }
        int failure = errno;
        closedir(listing);
        if (failure != 0) {
            Fail(folder, std::string("cannot read the folder: ") + std::strerror(failure));
            return false;
        }
        std::sort(sources.begin(), sources.end(), NaturalLess);
        std::sort(folders.begin(), folders.end(), NaturalLess);
        return true;
    }

    const PlanOptions& options_;
    const std::string extension_;
    std::string outputRoot_; // the output folder of the tree being planned
    ConversionPlan plan_;
};

} // namespace

ConversionPlan PlanConversions(const std::vector<std::string>& inputs, const PlanOptions& options)
{
    return Planner(options).Run(inputs);
}

bool OutputIsComplete(const std::string& output)
{
    struct stat s {};
    return stat(LocalPath(output).c_str(), &s) == 0 && S_ISREG(s.st_mode);
}

} // namespace lumpda
