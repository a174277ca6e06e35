// Makes the derived word table from the German dictionary and the frequency
// list, at build time, and the sample lists made from it:
//   tarvenau_wordtable --dictionary /usr/share/dict/ngerman
//       --frequencies resources/words/Worthaeufigkeit-de.txt --output Wortschatz.txt
//   tarvenau_wordtable --table Wortschatz.txt --sample-lists resources/Wortlisten
// The sample lists follow a fixed seed: made again from the same table, they
// are the same files.

#include "words/ListConditions.h"
#include "words/PseudoWords.h"
#include "words/Syllables.h"
#include "words/WordTable.h"
#include "words/WordTableSources.h"

#include <QCoreApplication>
#include <QDir>
#include <QSaveFile>
#include <QSet>

#include <cstdio>
#include <optional>

namespace {

// Every field starts as an empty string, and empty means not given, so an option passed with an
// empty value counts as missing. makeTable() reads the first three fields, makeSampleLists() the
// last two.
struct TOptions
{
    QString dictionary;
    QString frequencies;
    QString output;
    QString table;
    QString sampleFolder;
};

// Reads the arguments as pairs of name and value, in whatever order they come. An unknown name, a
// name without a value or an incomplete set of options gives nullopt, which main() answers with
// the usage text. An option given twice keeps its last value.
std::optional<TOptions> parseOptions(const QStringList &arguments)
{
    TOptions options;
    // Starts at 1 because the first argument is the program itself. The loop steps on once for the
    // name and the body once more for the value.
    for (qsizetype k = 1; k < arguments.size(); ++k) {
        const QString &argument = arguments[k];
        // A name in last place has no value to read; without this check the ++k below would index
        // past the end. With "--table" alone, size is 2 and k is 1, so it stops here.
        if (k + 1 == arguments.size())
            return std::nullopt;
        const QString &value = arguments[++k];
        if (argument == QLatin1String("--dictionary"))
            options.dictionary = value;
        else if (argument == QLatin1String("--frequencies"))
            options.frequencies = value;
        else if (argument == QLatin1String("--output"))
            options.output = value;
        else if (argument == QLatin1String("--table"))
            options.table = value;
        else if (argument == QLatin1String("--sample-lists"))
            options.sampleFolder = value;
        else
            return std::nullopt;
    }
    const bool makeTable = !options.dictionary.isEmpty() && !options.frequencies.isEmpty() &&
                           !options.output.isEmpty();
    const bool makeSamples = !options.table.isEmpty() && !options.sampleFolder.isEmpty();
    // Equal means both sets are complete or neither is, and both cases are refused: one run does
    // one job.
    if (makeTable == makeSamples)
        return std::nullopt;
    return options;
}

// QSaveFile writes to a temporary file and puts it in place of the target only in commit(). After
// a failed open, a short write or a failed commit, a file already at the path keeps its old
// content.
bool writeFile(const QString &path, const QByteArray &bytes)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        std::fprintf(stderr, "%s: %s\n", qPrintable(path), qPrintable(file.errorString()));
        return false;
    }
    return true;
}

int makeTable(const TOptions &options)
{
    const TSyllabifier &syllables = germanSyllables();
    // Checked before the build, since the table is built with these syllables.
    if (!syllables.isLoaded()) {
        std::fprintf(stderr, "%s\n", qPrintable(missingHyphenationText()));
        return 1;
    }
    QString error;
    const std::unique_ptr<TWordTable> table =
        buildWordTable(options.dictionary, options.frequencies, syllables, &error);
    if (!table) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    return writeFile(options.output, table->derivedText()) ? 0 : 1;
}

// Frequent forms of film subtitles that have no place in a reading lesson, and
// English words that are not read as they are spelled.
const QSet<QString> &unsuitableWords()
{
    // Built once, on the first call, and shared by all later ones. Entries must be in lower case,
    // because the caller looks up the lower-cased word. Only whole words match, so each inflected
    // form needs its own entry, as with "tot", "tote" and "toten".
    static const QSet<QString> words{
        QStringLiteral("arsch"),     QStringLiteral("arschloch"),  QStringLiteral("bastard"),
        QStringLiteral("fick"),      QStringLiteral("ficken"),     QStringLiteral("fickt"),
        QStringLiteral("hure"),      QStringLiteral("huren"),      QStringLiteral("mist"),
        QStringLiteral("nutte"),     QStringLiteral("scheiß"),     QStringLiteral("scheiße"),
        QStringLiteral("schlampe"),  QStringLiteral("sex"),        QStringLiteral("tot"),
        QStringLiteral("tote"),      QStringLiteral("toten"),      QStringLiteral("töten"),
        QStringLiteral("tötet"),     QStringLiteral("umbringen"),  QStringLiteral("verdammt"),
        QStringLiteral("verdammte"), QStringLiteral("verdammten"), QStringLiteral("waffe"),
        QStringLiteral("waffen"),    QStringLiteral("leiche"),     QStringLiteral("mord"),
        QStringLiteral("mörder"),    QStringLiteral("gott"),       QStringLiteral("schwul"),
        QStringLiteral("pistole"),   QStringLiteral("blut"),       QStringLiteral("drogen"),
        QStringLiteral("idiot"),     QStringLiteral("idioten"),    QStringLiteral("erschossen"),
        QStringLiteral("sterben"),   QStringLiteral("stirbt"),     QStringLiteral("starb"),
        QStringLiteral("tod"),       QStringLiteral("verdammter"), QStringLiteral("krieg"),
        QStringLiteral("schießen"),  QStringLiteral("schieß"),     QStringLiteral("geschossen"),
        QStringLiteral("bier"),      QStringLiteral("kill"),       QStringLiteral("killer"),
        QStringLiteral("penner"),    QStringLiteral("bescheuert"), QStringLiteral("klugscheißer"),
        QStringLiteral("geiseln"),   QStringLiteral("erschießt"),  QStringLiteral("stinkt"),
        QStringLiteral("nervt"),     QStringLiteral("krass"),      QStringLiteral("cool"),
        QStringLiteral("show"),      QStringLiteral("okay"),       QStringLiteral("baby"),
        QStringLiteral("sexy"),      QStringLiteral("boss"),       QStringLiteral("job"),
        QStringLiteral("teddy"),     QStringLiteral("texas"),      QStringLiteral("alf"),
        QStringLiteral("colt"),      QStringLiteral("ford"),       QStringLiteral("hi"),
        QStringLiteral("new"),       QStringLiteral("queen"),      QStringLiteral("ex"),
        QStringLiteral("interview"), QStringLiteral("muschi"),     QStringLiteral("scheißkerl"),
        QStringLiteral("schwulen"),  QStringLiteral("verarschen"), QStringLiteral("heroin"),
        QStringLiteral("ermordet"),  QStringLiteral("tötete"),     QStringLiteral("flash"),
        QStringLiteral("höschen"),   QStringLiteral("schiss"),     QStringLiteral("verfluchte"),
        QStringLiteral("bob"),       QStringLiteral("liz"),        QStringLiteral("michel"),
        QStringLiteral("annie"),     QStringLiteral("sophie"),     QStringLiteral("drink"),
        QStringLiteral("geile"),     QStringLiteral("schwanz"),    QStringLiteral("erschießen"),
        QStringLiteral("zombie"),    QStringLiteral("vietnam"),    QStringLiteral("schwachkopf"),
    };
    return words;
}

// Words in a sample list.
constexpr int kSampleCount = 40;

// One file to be made. The order in the criteria is the order of the finished file, even where the
// words are drawn in another.
struct TSampleList
{
    QString fileName;
    TListCriteria criteria;
};

std::vector<TSampleList> sampleLists()
{
    // Settings common to the lists; callers change single fields afterwards. The fixed seed is
    // what makes a repeated run draw the same words, so a new value here would change the sample
    // files.
    const auto criteria = [](int minSyllables, int maxSyllables, int frequencyLimit) {
        TListCriteria result;
        result.minSyllables = minSyllables;
        result.maxSyllables = maxSyllables;
        result.minLetters = 2;
        result.maxLetters = 12;
        result.frequencyLimit = frequencyLimit;
        result.count = kSampleCount;
        result.order = TListCriteria::TOrder::Alphabetical;
        result.seed = 2024;
        return result;
    };
    std::vector<TSampleList> lists;
    lists.push_back({QStringLiteral("Häufige einsilbige Wörter.txt"), criteria(1, 1, 5000)});
    lists.push_back({QStringLiteral("Häufige zweisilbige Wörter.txt"), criteria(2, 2, 5000)});
    lists.push_back({QStringLiteral("Häufige dreisilbige Wörter.txt"), criteria(3, 3, 5000)});
    // Gives three files, such as "Wörter mit sch.txt". The Latin-1 conversions suit these plain
    // ASCII letters; an umlaut in a UTF-8 source would come out as two wrong characters.
    for (const char *grapheme : {"sch", "ie", "ei"}) {
        TSampleList list{QStringLiteral("Wörter mit %1.txt").arg(QLatin1String(grapheme)),
                         criteria(1, 3, 10000)};
        list.criteria.contains = {QString::fromLatin1(grapheme)};
        lists.push_back(list);
    }
    TSampleList clusters{QStringLiteral("Konsonanten am Wortanfang.txt"), criteria(1, 2, 10000)};
    clusters.criteria.startsWith = criteriaAlternatives(
        QStringLiteral("bl, br, dr, fl, fr, gl, gr, kl, kr, pl, pr, schl, schm, schn, schr, schw, "
                       "spr, str, tr, zw"));
    lists.push_back(clusters);
    TSampleList pseudo{QStringLiteral("Zweisilbige Pseudowörter.txt"), criteria(2, 2, 5000)};
    // Narrows the common range of 2 to 12 letters to 4 to 8.
    pseudo.criteria.minLetters = 4;
    pseudo.criteria.maxLetters = 8;
    pseudo.criteria.pseudoWords = true;
    lists.push_back(pseudo);
    return lists;
}

int makeSampleLists(const TOptions &options)
{
    QString error;
    const std::unique_ptr<TWordTable> table = TWordTable::load(options.table, &error);
    if (!table) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    // mkpath() also makes missing parent folders and succeeds if the folder is already there.
    if (!QDir().mkpath(options.sampleFolder)) {
        std::fprintf(stderr, "%s: cannot be made\n", qPrintable(options.sampleFolder));
        return 1;
    }
    for (const TSampleList &list : sampleLists()) {
        // Real words: three times as many drawn as needed, those unfit for a
        // lesson or spelled as no German word left out, the first of the rest
        // taken; so that leaving out a word changes no other.
        TListCriteria criteria = list.criteria;
        if (!criteria.pseudoWords) {
            criteria.count = 3 * kSampleCount;
            // Drawn at random because the list is cut to its first words below: from an
            // alphabetical draw of 120, the first 40 would come mostly from the early letters.
            // Only the copy is changed, so list.criteria still holds the order for the file.
            criteria.order = TListCriteria::TOrder::Random;
        }
        TMadeList made = makeWordList(*table, criteria);
        // Compares in lower case, so the noun "Mord" is found as "mord", while the entry keeps its
        // capital for the file. Pseudo-words pass through here too, and as only 40 of them are
        // drawn, each one removed shortens their list.
        std::erase_if(made.words, [](const TWordEntry &entry) {
            const QString lower = entry.word.toLower();
            return unsuitableWords().contains(lower) || !isGermanSpelling(lower);
        });
        // Only ever shortens. If 15 of 120 words were removed, the remaining 105 are cut to 40; if
        // just 30 remain, the file has 30, and without the check resize() would pad it with empty
        // entries.
        if (made.words.size() > static_cast<std::size_t>(kSampleCount))
            made.words.resize(kSampleCount);
        // Must follow the cut: sorting first would undo the random choice.
        orderWords(made.words, list.criteria.order);
        QByteArray text;
        for (const TWordEntry &entry : made.words)
            text += entry.word.toUtf8() + '\n';
        // The first failure ends the run; lists written before it stay in the folder.
        if (!writeFile(QDir(options.sampleFolder).filePath(list.fileName), text))
            return 1;
        // The first number is what went into the file; the second comes from makeWordList() and is
        // not lowered by the words removed here.
        std::printf("%s: %zu of %lld\n", qPrintable(list.fileName), made.words.size(),
                    static_cast<long long>(made.matching));
    }
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    // Must exist before QCoreApplication::arguments() is called.
    QCoreApplication application(argc, argv);
    const std::optional<TOptions> options = parseOptions(QCoreApplication::arguments());
    if (!options) {
        std::fprintf(stderr,
                     "usage: %s --dictionary <ngerman> --frequencies <list> --output <table>\n"
                     "       %s --table <table> --sample-lists <folder>\n",
                     argv[0], argv[0]);
        // Wrong usage exits with 2, to tell it from a failed job, which exits with 1.
        return 2;
    }
    return options->sampleFolder.isEmpty() ? makeTable(*options) : makeSampleLists(*options);
}
