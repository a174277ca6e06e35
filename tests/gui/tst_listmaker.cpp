/*
 * Drives the word-list dialog over a table of a dozen words and checks what a user would see and
 * get. Some tests build the dialog directly, change its fields and read back the preview, the
 * match label and the criteria. Others open it from the main window's menu through the fixture,
 * then look at the saved file, the loaded list and the settings file. Fields are found by object
 * name, so renaming one in the form breaks its lookup here.
 */
#include "TMainFormFixture.h"
#include "core/IniFile.h"
#include "frmListMaker/TListMakerForm.h"
#include "words/WordTable.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QtTest>

namespace {

// A few words with their syllables, ranks (0: none) and word class.
std::unique_ptr<TWordTable> smallTable()
{
    // The bars mark syllable breaks, which the preview shows as raised dots: "Ta|sche" appears as
    // "Ta·sche". The words stand in neither alphabetical nor rank order, so an ordered preview
    // proves that sorting took place. A changed word or rank changes the lists and counts expected
    // below.
    const std::pair<const char *, int> words[] = {
        {"Ta|sche", 10}, {"Fla|sche", 20}, {"Schu|le", 30}, {"schön", 5},
        {"Haus", 1},     {"Ra|di|o", 40},  {"Bie|ne", 300}, {"Blu|me", 50},
        {"Äp|fel", 60},  {"la|chen", 70},  {"Son|ne", 80},  {"Schmet|ter|ling", 0}};
    std::vector<TWordEntry> entries;
    // The result of fromMarked() is dereferenced without a test, so a word added above has to be
    // one it accepts.
    for (const auto &[marked, rank] : words)
        entries.push_back(*TWordEntry::fromMarked(QString::fromUtf8(marked), rank));
    return std::make_unique<TWordTable>(std::move(entries));
}

// Wide bounds that the tests then narrow. A frequencyLimit of 0 does not shut out ranked words:
// the first preview below contains the ranks 10, 20 and 30 with it.
TListCriteria alphabetical()
{
    TListCriteria criteria;
    criteria.minSyllables = 1;
    criteria.maxSyllables = 3;
    criteria.minLetters = 1;
    criteria.maxLetters = 20;
    criteria.frequencyLimit = 0;
    criteria.order = TListCriteria::TOrder::Alphabetical;
    return criteria;
}

// Returns the rows from top to bottom, so a comparison checks the order as well as the words.
QStringList previewItems(const TListMakerForm &form)
{
    QStringList items;
    const auto *list = form.findChild<QListWidget *>("lstPreview");
    for (int row = 0; row < list->count(); ++row)
        items << list->item(row)->text();
    return items;
}

// A missing field ends the whole test program with its name, so callers use the result without a
// null check.
template <typename T> T *field(const QObject &form, const char *name)
{
    auto *child = form.findChild<T *>(QString::fromLatin1(name));
    if (!child)
        qFatal("no field %s", name);
    return child;
}

QString matchingText(const TListMakerForm &form)
{
    return field<QLabel>(form, "lblMatching")->text();
}

} // namespace

class TestListMaker : public QObject
{
    Q_OBJECT

private slots:
    // The preview follows each criterion as it changes, with the syllables,
    // and says how many words match.
    void previewFollowsTheCriteria()
    {
        // Table and prompter are declared before the form and so are destroyed after it.
        const auto table = smallTable();
        TScriptedPrompter prompter;
        TListCriteria criteria = alphabetical();
        criteria.minSyllables = 2;
        criteria.maxSyllables = 2;
        // Upper and lower case count as equal and the syllable break is no obstacle: "sch" finds
        // "Schu·le" and "Ta·sche". "schön" with one syllable and "Schmet·ter·ling" with three fall
        // to the syllable range.
        criteria.contains = {QStringLiteral("sch")};
        TListMakerForm form(*table, criteria, prompter);
        QCOMPARE(previewItems(form), QStringList({"Fla·sche", "Schu·le", "Ta·sche"}));
        QCOMPARE(matchingText(form), QStringLiteral("3 Wörter passen; die Liste bekommt 3."));

        // The comma separates alternatives, and the blank after it does not count: "ie" finds
        // "Bie·ne", "äp" finds "Äp·fel". The alphabetical order puts Ä with A, ahead of B.
        field<QLineEdit>(form, "edtContains")->setText(QStringLiteral("ie, äp"));
        QCOMPARE(previewItems(form), QStringList({"Äp·fel", "Bie·ne"}));
        // The ranks 60 and 300 both lie within the first 1,000, so the preview stays the same; the
        // limit itself is checked through criteria() at the end.
        field<QComboBox>(form, "cmbFrequency")->setCurrentIndex(0); // the 1,000 most frequent
        QCOMPARE(previewItems(form), QStringList({"Äp·fel", "Bie·ne"}));
        field<QLineEdit>(form, "edtContains")->clear();
        // Two words of the table begin with a small letter, but "schön" has one syllable, which
        // leaves "la·chen".
        field<QComboBox>(form, "cmbWordClass")->setCurrentIndex(2); // others
        QCOMPARE(previewItems(form), QStringList({"la·chen"}));
        // With a single match the label changes to the singular, "Wort passt".
        QCOMPARE(matchingText(form), QStringLiteral("1 Wort passt; die Liste bekommt 1."));
        field<QComboBox>(form, "cmbWordClass")->setCurrentIndex(0);
        field<QComboBox>(form, "cmbOrder")->setCurrentIndex(1); // most frequent first
        // Eight words have two syllables, and the count cuts the list after sorting: ranks 10, 20,
        // 30, 50 and 60 stay, 70, 80 and 300 drop out. "Haus" and "schön" rank higher but have one
        // syllable.
        field<QSpinBox>(form, "edtCount")->setValue(5);
        QCOMPARE(previewItems(form),
                 QStringList({"Ta·sche", "Fla·sche", "Schu·le", "Blu·me", "Äp·fel"}));
        QCOMPARE(matchingText(form), QStringLiteral("8 Wörter passen; die Liste bekommt 5."));

        // criteria() has to give back what the fields now say, not what the constructor was given:
        // the count, the order and the limit were changed after construction.
        const TListCriteria shown = form.criteria();
        QCOMPARE(shown.minSyllables, 2);
        QCOMPARE(shown.count, 5);
        QCOMPARE(shown.order, TListCriteria::TOrder::MostFrequentFirst);
        QCOMPARE(shown.frequencyLimit, 1000);
    }

    // Criteria that match nothing say so, and nothing can be saved.
    void nothingMatches()
    {
        const auto table = smallTable();
        TScriptedPrompter prompter;
        TListCriteria criteria = alphabetical();
        criteria.contains = {QStringLiteral("xyz")};
        TListMakerForm form(*table, criteria, prompter);
        QVERIFY(previewItems(form).isEmpty());
        QVERIFY(matchingText(form).startsWith(QStringLiteral("Kein Wort")));
        QVERIFY(!field<QPushButton>(form, "btnSave")->isEnabled());
        // The save button follows the preview in both directions, without the dialog being opened
        // anew.
        field<QLineEdit>(form, "edtContains")->clear();
        QVERIFY(field<QPushButton>(form, "btnSave")->isEnabled());
    }

    // A "von" raised above its "bis" takes it along, and a "bis" lowered below
    // its "von" the other way round.
    void rangesThatCrossArePutRight_data()
    {
        // The rows start from the ranges set in the test below, 2 to 2 syllables and 3 to 8
        // letters. One end is changed, then both are compared.
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::addColumn<bool>("changeFrom");
        QTest::addColumn<int>("value");
        QTest::addColumn<int>("fromAfter");
        QTest::addColumn<int>("toAfter");
        QTest::newRow("syllables: von above bis") << "edtSyllablesFrom"
                                                  << "edtSyllablesTo" << true << 3 << 3 << 3;
        QTest::newRow("syllables: bis below von") << "edtSyllablesFrom"
                                                  << "edtSyllablesTo" << false << 1 << 1 << 1;
        QTest::newRow("letters: von above bis") << "edtLettersFrom"
                                                << "edtLettersTo" << true << 12 << 12 << 12;
        QTest::newRow("letters: bis below von") << "edtLettersFrom"
                                                << "edtLettersTo" << false << 2 << 2 << 2;
        // 4 lies between 3 and 8, so the upper end has to stay at 8.
        QTest::newRow("letters: within the range") << "edtLettersFrom"
                                                   << "edtLettersTo" << true << 4 << 4 << 8;
        // The spin box clips 99 to its maximum of 30 before the ranges are compared, so the lower
        // end stays at 3.
        QTest::newRow("letters: beyond the field's range")
            << "edtLettersFrom"
            << "edtLettersTo" << false << 99 << 3 << 30;
    }
    void rangesThatCrossArePutRight()
    {
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(bool, changeFrom);
        QFETCH(int, value);
        QFETCH(int, fromAfter);
        QFETCH(int, toAfter);
        const auto table = smallTable();
        TScriptedPrompter prompter;
        TListCriteria criteria;
        criteria.minSyllables = 2;
        criteria.maxSyllables = 2;
        criteria.minLetters = 3;
        criteria.maxLetters = 8;
        TListMakerForm form(*table, criteria, prompter);
        // The buffer behind qPrintable() lives until the end of the full expression, which is long
        // enough for the lookup.
        auto *fromBox = field<QSpinBox>(form, qPrintable(from));
        auto *toBox = field<QSpinBox>(form, qPrintable(to));
        (changeFrom ? fromBox : toBox)->setValue(value);
        QCOMPARE(fromBox->value(), fromAfter);
        QCOMPARE(toBox->value(), toAfter);
    }

    // "Speichern…" writes the list as UTF-8, one word a line, and the main window
    // loads it as "Datei laden" would; the criteria are kept in the settings file.
    void saveWritesAndLoadsTheList()
    {
        TMainFormFixture fixture;
        fixture.start();
        fixture.form->setWordTable(smallTable());
        const QString path = fixture.folder.filePath(QStringLiteral("sch.txt"));
        // The scripted prompter hands out this path in place of a real file dialog.
        fixture.prompter.chosenFiles = {path};
        QVERIFY(fixture.openWindow<TListMakerForm>("mnuListMaker", [](TListMakerForm &form) {
            // Both ends reach 2 from any starting range: setting the upper one pulls a larger
            // lower one down with it, and the lower one then equals it.
            field<QSpinBox>(form, "edtSyllablesTo")->setValue(2);
            field<QSpinBox>(form, "edtSyllablesFrom")->setValue(2);
            field<QComboBox>(form, "cmbFrequency")->setCurrentIndex(4); // all
            field<QComboBox>(form, "cmbOrder")->setCurrentIndex(3);     // alphabetical
            field<QLineEdit>(form, "edtContains")->setText(QStringLiteral("sch"));
            QTest::mouseClick(field<QPushButton>(form, "btnSave"), Qt::LeftButton);
            // A failed comparison in here leaves only the lambda, not the test function.
            QCOMPARE(form.result(), int(QDialog::Accepted));
        }));
        QCOMPARE(fixture.prompter.lastDialogTitle, QStringLiteral("Wortliste speichern"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // The file is opened without text translation, so the bytes are compared as written: CR LF
        // after each word, the last one included, no byte order mark and no syllable marks.
        QCOMPARE(file.readAll(), QByteArray("Flasche\r\nSchule\r\nTasche\r\n"));
        QCOMPARE(fixture.form->wordListFile(), path);
        QCOMPARE(fixture.form->wordList().count(), 3);
        fixture.click("btnDisplay");
        // The first flash takes the word at index 0, so the list loaded is the one just written.
        QCOMPARE(fixture.form->flashRecord().at(0).word, QStringLiteral("Flasche"));

        fixture.form->close();
        const TIniFile ini(fixture.form->settingsPath());
        // The fallbacks, 0 here and an empty string below, differ from the expected values, so a
        // missing key fails the test.
        QCOMPARE(
            ini.readInteger(QStringLiteral("LastSettings"), QStringLiteral("ListSyllablesFrom"), 0),
            2);
        QCOMPARE(ini.readString(QStringLiteral("LastSettings"), QStringLiteral("ListContains"),
                                QString()),
                 QStringLiteral("sch"));
        // The next run's dialog starts with them.
        auto again = fixture.createForm();
        again->setWordTable(smallTable());
        // Stays empty unless the script meets a list dialog, so the check after the trigger also
        // proves that the dialog was run.
        std::optional<TListCriteria> shown;
        fixture.dialogScript = [&](QDialog &dialog) {
            if (auto *form = qobject_cast<TListMakerForm *>(&dialog))
                shown = form->criteria();
            return int(QDialog::Rejected);
        };
        again->findChild<QAction *>(QStringLiteral("mnuListMaker"))->trigger();
        QVERIFY(shown);
        QCOMPARE(shown->minSyllables, 2);
        QCOMPARE(shown->contains, QStringList{QStringLiteral("sch")});
    }

    // "Abbrechen" changes nothing: no file, the list as it was, no criteria kept.
    void cancelChangesNothing()
    {
        TMainFormFixture fixture;
        fixture.start();
        fixture.form->setWordTable(smallTable());
        // A list is loaded first so that there is something for the dialog to leave alone.
        const QString listPath = fixture.writeList(QStringLiteral("alt.txt"), "Haus\r\n");
        fixture.load(listPath);
        // Forgets the prompts recorded up to here, so the count below covers the dialog alone.
        fixture.prompter.clear();
        QVERIFY(fixture.openWindow<TListMakerForm>("mnuListMaker", [](TListMakerForm &form) {
            field<QLineEdit>(form, "edtContains")->setText(QStringLiteral("sch"));
            QTest::mouseClick(field<QPushButton>(form, "btnCancel"), Qt::LeftButton);
        }));
        QCOMPARE(fixture.prompter.count("file"), 0);
        QCOMPARE(fixture.form->wordListFile(), listPath);
        fixture.form->close();
        // The raw text is searched for the key, after closing, because a reader with a fallback
        // could not tell a missing key from an empty value.
        QFile settings(fixture.form->settingsPath());
        QVERIFY(settings.open(QIODevice::ReadOnly));
        QVERIFY(!settings.readAll().contains("ListContains"));
    }

    // Without the word table the command says why, naming the file, and the
    // program goes on as before.
    void missingTableGivesAMessage()
    {
        // No setWordTable() call here, unlike in the tests above; that is the condition under
        // test.
        TMainFormFixture fixture;
        fixture.start();
        fixture.trigger("mnuListMaker");
        QCOMPARE(fixture.prompter.count("message"), 1);
        // last() needs a filled list, which the count checked just before ensures.
        const TScriptedPrompter::Shown &message = fixture.prompter.shown.last();
        QCOMPARE(message.caption, QStringLiteral("Liste zusammenstellen"));
        // Either file name is accepted, and a failure prints the text actually shown.
        QVERIFY2(message.text.contains(QStringLiteral("Wortschatz.txt")) ||
                     message.text.contains(QStringLiteral("wngerman")),
                 qPrintable(message.text));
        QCOMPARE(fixture.form->wordListFile(), QString());
    }
};

// The test class is defined in a source file, so its moc output has to be included after the
// class.
QTEST_MAIN(TestListMaker)
#include "tst_listmaker.moc"
