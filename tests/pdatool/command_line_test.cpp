// pdatool's command line as getopt_long reads it: the spellings people use
// for the same options, and the words of each refusal.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "command_line.h"

namespace {

struct Parsed {
    std::string problem;
    Options options;
};

// The words are taken by value because getopt_long wants pointers to writable text, and this copy
// has to outlive the call to the parser.
Parsed Parse(std::vector<std::string> words)
{
    // The program name goes in before any pointer is collected, since inserting moves the strings.
    // The closing null is added to argv alone, so the count passed on leaves it out.
    words.insert(words.begin(), "pdatool");
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    Parsed parsed;
    parsed.problem = ParseCommandLine(static_cast<int>(words.size()), argv.data(), parsed.options);
    return parsed;
}

// What a case looks at: every field a spelling could reach.
std::string Summary(const Options& o)
{
    // The brackets keep an empty word visible as [] and two files apart from one name with a space
    // in it. The files stay in the order given.
    std::string inputs;
    for (const std::string& input : o.inputs) inputs += "[" + input + "]";
    // Spellings are compared through this text alone, so a new option has to be added here before
    // a difference in it can fail a test.
    return o.command + " " + inputs + " o=" + o.output + " O=" + o.outputDir + " j=" + std::to_string(o.jobs) +
           " r=" + std::to_string(o.recursive) + " f=" + std::to_string(o.force) + " pages=" + o.pages +
           " report=" + o.report + " scale=" + std::to_string(o.scale);
}

// The second list is the plain wording that the first must match.
struct SpellingCase {
    const char* name;
    std::vector<std::string> words;
    std::vector<std::string> sameAs;
};

// googletest finds this by the argument's type, so it must stay in the same namespace. It makes a
// failed case show its name instead of its raw content.
void PrintTo(const SpellingCase& c, std::ostream* os) { *os << c.name; }

class Spellings : public ::testing::TestWithParam<SpellingCase> {};

// Both wordings must be accepted before they are compared; otherwise two refusals could leave
// equal options behind and pass.
TEST_P(Spellings, MeanTheSame)
{
    const SpellingCase& c = GetParam();
    Parsed spelled = Parse(c.words);
    Parsed plain = Parse(c.sameAs);
    ASSERT_EQ(spelled.problem, "");
    ASSERT_EQ(plain.problem, "");
    EXPECT_EQ(Summary(spelled.options), Summary(plain.options));
}

// In -rfj8 the letters r and f take no value, so j follows in the same word and takes the rest, 8.
// --rep is enough because only --report begins that way, and -r.png is a value because -o has just
// asked for one. The names become part of the test names, so they must be unique and use only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Pdatool, Spellings,
    ::testing::Values(
        SpellingCase{"bundled_flags", {"to-pdf", "-rf", "in", "-O", "out"}, {"to-pdf", "-r", "-f", "in", "-O", "out"}},
        SpellingCase{"bundled_flags_and_value", {"to-pdf", "-rfj8", "in", "-Oout"}, {"to-pdf", "-r", "-f", "-j", "8", "in", "-O", "out"}},
        SpellingCase{"attached_value", {"info", "-j8", "a"}, {"info", "-j", "8", "a"}},
        SpellingCase{"long_value_with_equals", {"info", "--jobs=8", "a"}, {"info", "--jobs", "8", "a"}},
        SpellingCase{"attached_standard_output", {"to-pdf", "a", "-o-"}, {"to-pdf", "a", "-o", "-"}},
        SpellingCase{"standard_output_with_equals", {"to-pdf", "a", "--output=-"}, {"to-pdf", "a", "-o", "-"}},
        SpellingCase{"value_starting_with_a_dash", {"render", "--scale", "2", "a", "-o", "-r.png"},
                     {"render", "--scale=2", "a", "--output=-r.png"}},
        SpellingCase{"options_before_the_command", {"-j", "2", "info", "a"}, {"info", "a", "-j", "2"}},
        SpellingCase{"shortened_long_name", {"to-pdf", "--rep", "r.json", "a"}, {"to-pdf", "--report", "r.json", "a"}},
        SpellingCase{"empty_word_is_a_file", {"info", "", "-j2"}, {"info", "-j", "2", ""}}),
    [](const ::testing::TestParamInfo<SpellingCase>& c) { return std::string(c.param.name); });

// "--" ends the options: what follows is a file, whatever it looks like.
TEST(CommandLine, DoubleDashEndsTheOptions)
{
    // -j2 stands before the double dash and still counts, while -r after it must leave recursive
    // off and appear among the files.
    Parsed parsed = Parse({"info", "-j2", "--", "-r", "--force", "-"});
    ASSERT_EQ(parsed.problem, "");
    EXPECT_EQ(parsed.options.inputs, (std::vector<std::string>{"-r", "--force", "-"}));
    EXPECT_FALSE(parsed.options.recursive);
    EXPECT_EQ(parsed.options.jobs, 2);
}

// Options come in order anywhere among the files, even where the
// environment asks getopt for POSIX order.
TEST(CommandLine, OptionsAmongTheFilesWithPosixlyCorrect)
{
    // With this variable set, getopt's usual behaviour is to stop at the first file, which would
    // turn -q into a file too.
    setenv("POSIXLY_CORRECT", "1", 1);
    Parsed parsed = Parse({"check", "a", "-q", "b"});
    // Cleared before the first check, so that a failure cannot leave the variable set for later
    // tests.
    unsetenv("POSIXLY_CORRECT");
    ASSERT_EQ(parsed.problem, "");
    EXPECT_TRUE(parsed.options.quiet);
    EXPECT_EQ(parsed.options.inputs, (std::vector<std::string>{"a", "b"}));
}

// The problem is the whole message, not a part of it, so a change of wording in the parser has to
// be made here as well.
struct RefusalCase {
    const char* name;
    std::vector<std::string> words;
    const char* problem;
};

void PrintTo(const RefusalCase& c, std::ostream* os) { *os << c.name; }

class Refusals : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(Refusals, SayWhatIsWrong)
{
    const RefusalCase& c = GetParam();
    EXPECT_EQ(Parse(c.words).problem, c.problem);
}

// A refusal names the option by its long form where it does not go with the command, even if the
// short one was typed: info with -f speaks of --force. In -rq only q is refused, since info
// accepts r. An unknown option is named without its value, so --colour=red is reported as
// --colour.
INSTANTIATE_TEST_SUITE_P(
    Pdatool, Refusals,
    ::testing::Values(
        RefusalCase{"unknown_long", {"info", "--colour", "a"}, "unknown option --colour"},
        RefusalCase{"unknown_long_with_value", {"info", "--colour=red", "a"}, "unknown option --colour"},
        RefusalCase{"unknown_short_in_a_bundle", {"to-pdf", "-rx", "a"}, "unknown option -x"},
        RefusalCase{"ambiguous_long", {"to-pdf", "--out", "x", "a"}, "option --out is ambiguous (--output, --output-dir)"},
        RefusalCase{"short_without_value", {"info", "a", "-j"}, "-j needs a value"},
        RefusalCase{"long_without_value", {"info", "a", "--jobs"}, "--jobs needs a value"},
        RefusalCase{"flag_with_value", {"to-pdf", "--force=yes", "a"}, "--force takes no value"},
        RefusalCase{"short_of_another_command", {"info", "-f", "a"}, "--force does not go with info"},
        RefusalCase{"bundled_of_another_command", {"info", "-rq", "a"}, "--quiet does not go with info"},
        RefusalCase{"bad_attached_jobs", {"info", "-j0", "a"}, "-j takes a number of files from 1 to 256, not '0'"},
        RefusalCase{"bad_pages", {"to-pdf", "--pages=3-1", "a"},
                    "--pages takes a list such as 1-3,5,8- (not '3-1'): '3-1' is not a range from a page to a later one"},
        RefusalCase{"bad_page_name", {"from-tiff", "--page-name", "p.pda", "a.tif"},
                    "--page-name needs exactly one %d, for the page number"},
        RefusalCase{"no_command", {"-j2"}, "no command given"},
        RefusalCase{"files_only_after_double_dash", {"info", "--"}, "info needs at least one file"}),
    [](const ::testing::TestParamInfo<RefusalCase>& c) { return std::string(c.param.name); });

// The help is made from the option table: every option there, each once.
TEST(CommandLine, HelpShowsEachOptionOnce)
{
    const std::string help = UsageText();
    // This list is kept by hand, so a new option is looked for only once it has been added here.
    for (const char* option : {"--json", "-q, --quiet", "--page-name PATTERN", "--lossy", "--scale FACTOR",
                               "-o, --output FILE", "-O, --output-dir DIR", "-f, --force", "--report FILE.json",
                               "--pages LIST", "-r, --recursive", "-j, --jobs N", "-h, --help", "-V, --version"}) {
        // The added space makes the whole entry match, not the start of a longer word, so the help
        // must put a space after each option's text.
        const size_t at = help.find(std::string(option) + " ");
        ASSERT_NE(at, std::string::npos) << option << "\n" << help;
        // The second search starts one character past the first hit, so it can find only another
        // occurrence.
        EXPECT_EQ(help.find(std::string(option) + " ", at + 1), std::string::npos) << option;
    }
    // Each newline ends one line and the next starts just after it: in "ab\ncd\n" the lines run
    // from 0 to 2 and from 3 to 5. The newline itself is not counted in the 100, and text after
    // the last newline is not measured.
    for (size_t start = 0, end; (end = help.find('\n', start)) != std::string::npos; start = end + 1)
        EXPECT_LE(end - start, 100u) << help.substr(start, end - start);
}

} // namespace
