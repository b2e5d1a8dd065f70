/*
 * Drives complete rewrite runs through the real form, progress window, candidate dialogs and
 * message box, then compares what was shown and what bytes are in the save. A test writes a small
 * save, fills the form with `prepare`, creates a `RunDriver` and clicks `Button1`. That click
 * returns only when the run has ended, so the driver must exist beforehand to answer the modal
 * windows from inside it. Afterwards `expectOutcome` checks the closing message, and the test
 * checks the candidates, the bar and the file. The `_data` functions supply rows for the test of
 * the same name.
 */
#include "app/application.h"
#include "app/translation.h"
#include "desktop/screen.h"
#include "forms/earlier.h"
#include "forms/unit6.h"
#include "forms/unit8.h"
#include "forms/unit9.h"
#include "modal.h"
#include "record/record_scan.h"
#include "save/save_backups.h"
#include "widget_suite.h"

#include <QProcess>
#include <QProgressBar>
#include <QTemporaryDir>
#include <QTest>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// 2C 01 64 00 0A 77 0B 77 0C 77 0D 77 03: MaxHp 300, Hp 100, Beam 10, Impact 11, Explode 12, Scd 13, Move 3.
const QByteArray unit = QByteArray::fromHex("2c0164000a770b770c770d7703");
// In the order of the dialog's fields, which puts HP before MaxHp, while the bytes hold MaxHp
// first. Both are two bytes, low byte first: 2C 01 is 0x012C = 300. The 77 bytes belong to no
// field and must survive a rewrite.
const QStringList unitTexts = { "100", "300", "10", "11", "12", "13", "3" };

using Answer = std::function<void(TForm9*)>;

// Index 0 is HP, 1 MaxHp, 2 BEAM, 3 IMPACT, 4 EXPLODE, 5 SCD and 6 MOVE, matching `unitTexts`.
TMaskEdit* field(TForm9* dialog, int i)
{
    return dialog->Fields()[i];
}

void skip(TForm9* dialog)
{
    dialog->Button3->click();
}

void accept(TForm9* dialog)
{
    dialog->Button1->click();
}

// An flock belongs to the open file, not to the process, so a lock that the run still holds in
// this same process also counts as held here. LOCK_NB makes the attempt return at once instead of
// waiting. A file that cannot be opened is reported as not locked.
bool lockedByOther(const QString& path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY);
    const bool locked = fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) != 0;
    ::close(fd);
    // If the attempt did get the lock, the close above has already given it up again, so the check
    // leaves nothing behind.
    return locked;
}

// Drives one run through its real windows: answers each candidate dialog in turn (skipping
// once the answers run out) and the outcome message, and records what the windows showed.
class RunDriver : public QObject {
public:
    // The filter sits on the application because the progress window is created during the run and
    // cannot be watched beforehand. Leaving `file` out switches off the lock check at the outcome.
    explicit RunDriver(QList<Answer> answers, QString file = {})
        : answers_(std::move(answers))
        , file_(std::move(file))
    {
        qApp->installEventFilter(this);
    }
    ~RunDriver() override { qApp->removeEventFilter(this); }

    QList<QStringList> shown; // the seven texts of each candidate dialog
    QList<int> bar; // every position the progress bar took
    bool progressShown = false;
    int messages = 0;
    SeenBox outcome;
    bool progressGoneAtOutcome = false;
    bool fileFreeAtOutcome = false;
    QList<Qt::CursorShape> dialogCursor;
    QStringList panelPainted; // the panel's text at each of its paints
    QStringList paintedAtDialog; // the panel's last painted text and the bar when a dialog is up
    QList<int> barAtDialog;
    QString paintedAtHide; // the panel's last painted text when the window went

protected:
    bool eventFilter(QObject* object, QEvent* event) override
    {
        // Only the first Show counts, so the bar is connected once and no position is recorded
        // twice. valueChanged reports changes only: a bar that stays at its starting value leaves
        // `bar` empty.
        if (event->type() == QEvent::Show && object == frmProgress1 && !progressShown) {
            progressShown = true;
            connect(frmProgress1->ProgressBar1, &QProgressBar::valueChanged, this,
                [this](int value) { bar << value; });
        }
        // The filter sees the event before the panel does, so this is the text about to be
        // painted. The pointer is tested first because it is null when no progress window exists.
        if (frmProgress1 && event->type() == QEvent::Paint && object == frmProgress1->Panel1)
            panelPainted << frmProgress1->Panel1->text();
        // value() with index -1 yields an empty string, so a window hidden before any paint is
        // recorded as empty instead of reading out of range.
        if (frmProgress1 && event->type() == QEvent::Hide && object == frmProgress1)
            paintedAtHide = panelPainted.value(panelPainted.size() - 1);
        // Events are only observed; returning true would keep them from the windows under test.
        return false;
    }

private:
    // Called by the watcher with the modal window that is up. Everything is recorded before the
    // window is answered, because the answer closes it and lets the run go on.
    void look(QWidget* modal)
    {
        if (auto* dialog = qobject_cast<TForm9*>(modal)) {
            QStringList texts;
            for (int i = 0; i < 7; ++i)
                texts << field(dialog, i)->Text().trimmed();
            shown << texts;
            paintedAtDialog << panelPainted.value(panelPainted.size() - 1);
            barAtDialog << frmProgress1->ProgressBar1->Position();
            dialogCursor << (QGuiApplication::overrideCursor() ? QGuiApplication::overrideCursor()->shape()
                                                               : Qt::ArrowCursor);
            // `shown` already includes this dialog, hence the minus one. With one answer given,
            // the first dialog takes `answers_[0]`, and the second (2 > 1) is skipped.
            const Answer answer = shown.size() <= answers_.size() ? answers_[shown.size() - 1] : skip;
            answer(dialog);
        } else if (auto* box = qobject_cast<QMessageBox*>(modal)) {
            ++messages;
            outcome = SeenBox::Of(*box);
            // Both must hold: the global pointer is cleared and no progress window is left
            // anywhere below the main form.
            progressGoneAtOutcome = !frmProgress1 && !Form8->findChild<TfrmProgress1*>();
            // Tested while the message is still up, which proves that the run let go of the file
            // before reporting and not merely by the time it returned.
            fileFreeAtOutcome = file_.isEmpty() || !lockedByOther(file_);
            box->button(QMessageBox::Ok)->click();
        }
    }

    QList<Answer> answers_;
    QString file_;
    // Declared last so that it is built after the answers and the file name that `look` uses, and
    // destroyed before them.
    ModalWatcher watcher_ { [this](QWidget* modal) { look(modal); }, nullptr, 2 };
};

} // namespace

// QtTest calls `init` and `cleanup` around each data row as well as each plain test, so each row
// starts with a new form and no earlier save chosen. The directory is shared by the whole suite,
// and files in it outlast the row that made them.
class tst_RewriteRun : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void refusedBeforeAnyFileIsOpened_data();
    void refusedBeforeAnyFileIsOpened();
    void fileThatCannotBeOpened_data();
    void fileThatCannotBeOpened();
    void nothingFound_data();
    void nothingFound();
    void acceptFirstCandidate();
    void candidatesComeFromTheEnd();
    void progressPaintedAtEveryMomentThatShows_data();
    void progressPaintedAtEveryMomentThatShows();
    void endsWithoutWriting_data();
    void endsWithoutWriting();
    void cancelKeysDuringScan_data();
    void cancelKeysDuringScan();
    void editsStoredAsTruncated_data();
    void editsStoredAsTruncated();
    void unconvertibleFieldGivesError();
    void cursorRestoredToEarlierOne();
    void windowSystemClickOnCancel();
    void mainWindowCloseDuringScanIgnored();
    void narrowedByEarlierSave_data();
    void narrowedByEarlierSave();
    void earlierSaveThatCannotServe_data();
    void earlierSaveThatCannotServe();
    void ownBackupServesAsEarlierSave();

private:
    QString writeFile(const QByteArray& bytes, const QString& name = "data1.dat");
    QByteArray readFile(const QString& path);
    void prepare(const QString& path, const QString& hp, const QString& maxHp);
    void expectOutcome(const RunDriver& driver, const QString& message);

    QTemporaryDir dir;
    TForm8* form = nullptr;
};

void tst_RewriteRun::initTestCase()
{
    QVERIFY(initWidgetSuite());
    // The details button's label is Qt's own text, in Japanese as in the program.
    QVERIFY(InstallPlatformTranslation());
    QVERIFY(dir.isValid());
}

void tst_RewriteRun::init()
{
    form = new TForm8;
    form->show();
    // Some tests send events to the form's window handle, so the window has to be really up before
    // a test starts.
    QVERIFY(QTest::qWaitForWindowExposed(form));
}

void tst_RewriteRun::cleanup()
{
    delete form;
}

QString tst_RewriteRun::writeFile(const QByteArray& bytes, const QString& name)
{
    const QString path = dir.filePath(name);
    // Removing first gives a new file without the permissions, locks or links that an earlier row
    // put on the old one. Opening a file left at chmod 444 for writing would fail for an ordinary
    // user.
    QFile::remove(path);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qFatal("cannot write the test file");
    return path;
}

QByteArray tst_RewriteRun::readFile(const QString& path)
{
    QFile file(path);
    // The marker keeps an unreadable file from passing for an empty one, which matters where the
    // expected content is zero bytes.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("unreadable");
}

void tst_RewriteRun::prepare(const QString& path, const QString& hp, const QString& maxHp)
{
    // Sets the chosen name directly, so no file dialog opens. The HP values stay text because some
    // rows pass entries that are no numbers.
    form->OpenDialog1.FileName = path;
    form->MaskEdit1->SetText(hp);
    form->MaskEdit2->SetText(maxHp);
}

void tst_RewriteRun::expectOutcome(const RunDriver& driver, const QString& message)
{
    // Exactly one box may appear in a run. A failing check returns only from this helper, and the
    // calling test carries on with its own checks.
    QCOMPARE(driver.messages, 1);
    QCOMPARE(driver.outcome.text, message);
    QCOMPARE(driver.outcome.caption, QString("ファイル書き換え処理"));
    QCOMPARE(driver.outcome.icon, QMessageBox::Information);
    QCOMPARE(driver.outcome.buttons, int(QMessageBox::Ok));
    QVERIFY(driver.progressGoneAtOutcome);
    // Says something only if the driver was given the path; without one the flag is set
    // unconditionally.
    QVERIFY(driver.fileFreeAtOutcome);
    // Only an Error carries its cause, behind the details button.
    if (message == QStringLiteral("書き換え処理でエラーが発生しました。")) {
        QVERIFY2(
            driver.outcome.details.contains(form->OpenDialog1.FileName), qPrintable(driver.outcome.details));
        QVERIFY2(driver.outcome.detailsButton.startsWith(u"詳細"), qPrintable(driver.outcome.detailsButton));
    } else {
        QCOMPARE(driver.outcome.details, QString());
        QCOMPARE(driver.outcome.detailsButton, QString());
    }
}

namespace {

// These texts are compared whole. `failed` has to stay equal to the literal in `expectOutcome`,
// which decides by it whether details are expected behind the box.
const QString rewritten = "書き換え処理は正常に終了しました。";
const QString aborted = "書き換え処理は中止されました。";
const QString notFound = "書き換え箇所が見つかりませんでした。";
const QString failed = "書き換え処理でエラーが発生しました。";

} // namespace

void tst_RewriteRun::refusedBeforeAnyFileIsOpened_data()
{
    QTest::addColumn<bool>("chooseFile");
    QTest::addColumn<bool>("fileExists");
    QTest::addColumn<QString>("hp");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("caption");

    const QString missing = "指定されたファイルが存在しません。";
    // The rows with a file problem carry a valid HP and the rows with a bad HP carry an existing
    // file, so each message has a single cause. The two kinds also differ in caption.
    QTest::newRow("no file chosen") << false << false << "100" << missing << "ファイルＩ／Ｏエラー";
    QTest::newRow("file does not exist") << true << false << "100" << missing << "ファイルＩ／Ｏエラー";
    QTest::newRow("empty HP entry") << true << true << ""
                                    << "'' は有効な整数値ではありません." << Application->Title();
    QTest::newRow("blank inside HP entry") << true << true << "1 0"
                                           << "'1 0' は有効な整数値ではありません." << Application->Title();
}

void tst_RewriteRun::refusedBeforeAnyFileIsOpened()
{
    QFETCH(bool, chooseFile);
    QFETCH(bool, fileExists);
    QFETCH(QString, hp);
    QFETCH(QString, message);
    QFETCH(QString, caption);

    // A record that would match 100 / 300 is present, so the absence of any candidate dialog shows
    // that the run stopped before searching.
    const QByteArray bytes = QByteArray(40, 0) + unit + QByteArray(40, 0);
    const QString path = fileExists ? writeFile(bytes) : dir.filePath("missing.dat");
    prepare(chooseFile ? path : QString(), hp, "300");
    RunDriver driver({});
    form->Button1->click();
    QCOMPARE(driver.messages, 1);
    QCOMPARE(driver.outcome.text, message);
    QCOMPARE(driver.outcome.caption, caption);
    // A refusal comes as a critical box, unlike the information box that closes a run; this is why
    // `expectOutcome` is not used here.
    QCOMPARE(driver.outcome.icon, QMessageBox::Critical);
    QVERIFY(!driver.progressShown);
    QVERIFY(driver.shown.isEmpty());
    if (fileExists)
        QCOMPARE(readFile(path), bytes);
}

// Turns the save written at `path` into one that the run cannot open; answers what to choose in
// its place, empty when that could not be done. `holder` may keep a lock on it.
using Obstacle = std::function<QString(const QString& path, QProcess& holder)>;

void tst_RewriteRun::fileThatCannotBeOpened_data()
{
    // The obstacle is a function and not a path because it has to act on the save, which is
    // written only when the row runs.
    QTest::addColumn<Obstacle>("obstacle");
    QTest::addColumn<bool>("bytesKept"); // whether the save itself is still there to compare
    QTest::addColumn<QString>("cause"); // a pattern for the cause behind the box's details

    const auto readOnly = [](QFile::Permissions permissions) {
        return Obstacle([permissions](const QString& path, QProcess&) {
            return QFile(path).setPermissions(permissions) ? path : QString();
        });
    };
    QTest::newRow("locked by another process") << Obstacle([](const QString& path, QProcess& holder) {
        // The shell command runs only after flock has obtained the lock, so the first output
        // proves that it is held. The sleep keeps it held while the run tries to open the file.
        holder.start("flock", { path, "-c", "echo held; sleep 30" });
        return holder.waitForReadyRead(10000) ? path : QString();
    }) << true << "他のプログラムが使用中です";
    // Chooses another path than the save, so there are no bytes to compare afterwards. The same
    // goes for the FIFO, where a read could block for want of a writer.
    QTest::newRow("directory") << Obstacle([this](const QString&, QProcess&) {
        const QString path = dir.filePath("data-folder.dat");
        return QDir().mkpath(path) ? path : QString();
    }) << false << "フォルダです";
    QTest::newRow("fifo") << Obstacle([this](const QString&, QProcess&) {
        const QString path = dir.filePath("data-fifo.dat");
        // mkfifo fails when the name already exists.
        QFile::remove(path);
        return ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0 ? path : QString();
    }) << false << "通常のファイルではありません";
    // Read-only whoever runs the program, root included (whom the system itself would let write).
    const QString readOnlyCause = "読み取り専用のファイルです|アクセスが許可されていません";
    // The cause is used as a regular expression, so either of the two wordings joined by the bar
    // satisfies the row.
    QTest::newRow("read-only file") << readOnly(QFile::ReadOwner) << true << readOnlyCause;
    QTest::newRow("read-only for everyone (chmod 444)")
        << readOnly(QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther) << true << readOnlyCause;
}

void tst_RewriteRun::fileThatCannotBeOpened()
{
    QFETCH(Obstacle, obstacle);
    QFETCH(bool, bytesKept);
    QFETCH(QString, cause);

    const QByteArray bytes = QByteArray(40, 0) + unit + QByteArray(40, 0);
    const QString written = writeFile(bytes);
    QProcess holder;
    const QString path = obstacle(written, holder);
    QVERIFY(!path.isEmpty());

    prepare(path, "100", "300");
    // No path is given, since in the locked row another process still holds the file at the
    // outcome and the lock check would fail.
    RunDriver driver({});
    form->Button1->click();
    expectOutcome(driver, failed);
    QVERIFY2(QRegularExpression(cause).match(driver.outcome.details).hasMatch(),
        qPrintable(driver.outcome.details));
    QVERIFY(!driver.progressShown);
    QVERIFY(driver.shown.isEmpty());
    // Only the locked row starts the process. It is ended here instead of being left to sleep out
    // its 30 seconds.
    if (holder.state() != QProcess::NotRunning) {
        holder.kill();
        holder.waitForFinished();
    }
    if (bytesKept)
        QCOMPARE(readFile(path), bytes);
}

void tst_RewriteRun::nothingFound_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("candidates");
    QTest::addColumn<int>("lastBar");

    // 0x64 is the low byte of the typed HP 100, so the content resembles a match, yet there is no
    // room for the 13 bytes of a record. The bar is expected to stay at 0 for such files.
    for (int size = 0; size <= 3; ++size)
        QTest::addRow("%d bytes", size) << QByteArray(size, '\x64') << 0 << 0;
    // The filler 07 equals neither 0x64 nor 0x2C, the low bytes searched for 100 and 300, so
    // nothing matches in the whole 4096 bytes and the bar must still arrive at 100.
    QTest::newRow("no candidate") << QByteArray(4096, '\x07') << 0 << 100;
    QTest::newRow("every candidate skipped")
        << QByteArray(30, 0) + unit + QByteArray(30, 0) + unit + QByteArray(30, 0) << 2 << 100;
    // A match in the last 12 bytes would run past the end: never shown.
    QTest::newRow("match too near the end") << QByteArray(30, 0) + unit.left(12) << 0 << 100;
}

// In the row with the cut record, a match at 30 would need bytes 30 to 42, while the file has 42
// bytes and ends at 41.
void tst_RewriteRun::nothingFound()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, candidates);
    QFETCH(int, lastBar);

    const QString path = writeFile(bytes);
    prepare(path, "100", "300");
    RunDriver driver({}, path);
    form->Button1->click();
    expectOutcome(driver, notFound);
    QCOMPARE(driver.shown.size(), candidates);
    QVERIFY(driver.progressShown);
    // An empty list means that the bar never left its starting value, which counts as 0.
    QCOMPARE(driver.bar.isEmpty() ? 0 : driver.bar.last(), lastBar);
    // The bar may only move forward, even though the scan itself walks from the end of the file to
    // its start.
    QVERIFY(std::is_sorted(driver.bar.begin(), driver.bar.end()));
    QCOMPARE(readFile(path), bytes);
}

void tst_RewriteRun::acceptFirstCandidate()
{
    const QByteArray before = QByteArray(25, 0) + unit + QByteArray(25, 0) + unit + QByteArray(25, 0);
    const QString path = writeFile(before);
    prepare(path, "100", "300");
    // Values above 255 in all seven fields show the two widths at once: 900 is 0x0384, kept whole
    // in HP as 84 03, while 902 is 0x0386 and keeps only 86 in BEAM.
    RunDriver driver({ [](TForm9* d) {
        for (int i = 0; i < 7; ++i)
            field(d, i)->SetText(QString::number(900 + i));
        accept(d);
    } },
        path);
    form->Button1->click();
    expectOutcome(driver, rewritten);
    // One dialog although two records match: accepting a candidate ends the search.
    QCOMPARE(driver.shown, QList<QStringList> { unitTexts });
    QCOMPARE(driver.bar.last(), 100);

    const QByteArray after = readFile(path);
    QCOMPARE(after.size(), before.size());
    // Only the seven fields of the record nearest the end changed (900..906 truncated to their width).
    QByteArray expected = before;
    // The second record starts at 63, after 25 filler bytes, the first record's 13 and 25 more.
    const int at = 25 + 13 + 25;
    // Bytes in file order: MaxHp 901 (85 03), then HP 900 (84 03), then BEAM to MOVE with the 77
    // bytes between them unchanged.
    const QByteArray fields = QByteArray::fromHex("8503"
                                                  "8403"
                                                  "86"
                                                  "77"
                                                  "87"
                                                  "77"
                                                  "88"
                                                  "77"
                                                  "89"
                                                  "77"
                                                  "8a");
    expected.replace(at, 13, fields);
    QCOMPARE(after.toHex(), expected.toHex());
}

void tst_RewriteRun::candidatesComeFromTheEnd()
{
    // Entries 44 and 300 search the same byte; a record with Hp 300 matches a typed 44.
    QByteArray other = unit;
    // 300 is 0x012C, so its low byte is 0x2C = 44, the same as for a MaxHp of 44. Both records are
    // therefore candidates, and the dialog tells them apart by showing the full two-byte value.
    other[0] = 0x2c, other[1] = 0x00; // MaxHp 44
    const QByteArray bytes = QByteArray(20, 0) + other + QByteArray(20, 0) + unit + QByteArray(20, 0);
    const QString path = writeFile(bytes);
    prepare(path, "100", "44");
    RunDriver driver({ skip, skip }, path);
    form->Button1->click();
    expectOutcome(driver, notFound);
    QCOMPARE(driver.shown.size(), 2);
    // The record at 53 comes before the one at 20, so the search runs from the end.
    QCOMPARE(driver.shown[0], unitTexts);
    QCOMPARE(driver.shown[1][1], QString("44"));
    QCOMPARE(readFile(path), bytes);
}

void tst_RewriteRun::progressPaintedAtEveryMomentThatShows_data()
{
    QTest::addColumn<int>("candidateAt");
    QTest::addColumn<Answer>("answer");
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("percentageAtTheEnd");

    // A scan this short is over within one frame: only the moments that matter are painted.
    const Answer abort = [](TForm9* d) { d->Button2->click(); };
    // A position of -1 places no record in the file. The last column says whether the candidate's
    // percentage, instead of 100 %, is the last text painted before the window hides.
    QTest::newRow("no candidate: 100 % before the window goes") << -1 << Answer(skip) << notFound << false;
    QTest::newRow("skipped: the dialog over its moment, then 100 %")
        << (3 << 20) << Answer(skip) << notFound << false;
    QTest::newRow("accepted: 100 % before the window goes")
        << (2 << 20) << Answer(accept) << rewritten << false;
    QTest::newRow("aborted: its moment stays") << (1 << 20) << abort << aborted << true;
}

void tst_RewriteRun::progressPaintedAtEveryMomentThatShows()
{
    QFETCH(int, candidateAt);
    QFETCH(Answer, answer);
    QFETCH(QString, message);
    QFETCH(bool, percentageAtTheEnd);

    // 4 << 20 is 4,194,304 bytes; the rows place their record at 1, 2 or 3 times 1,048,576.
    const int size = 4 << 20;
    QByteArray bytes(size, 0);
    if (candidateAt >= 0)
        bytes.replace(candidateAt, unit.size(), unit);
    const QString path = writeFile(bytes);
    prepare(path, "100", "300");
    RunDriver driver({ answer }, path);
    form->Button1->click();
    expectOutcome(driver, message);

    QCOMPARE(driver.panelPainted.value(0), QString("0 %"));
    // Also computed for -1, but then not used: the only row that expects it at the end has a
    // candidate.
    const QString atCandidate = QString::number(ScanPercentage(candidateAt, size)) + " %";
    if (candidateAt >= 0) {
        // The panel must have been painted with the candidate's percentage before the dialog came
        // up; setting its text alone would not be enough.
        QCOMPARE(driver.paintedAtDialog, QStringList { atCandidate });
        QCOMPARE(driver.barAtDialog, QList<int> { ScanPercentage(candidateAt, size) });
    }
    QCOMPARE(driver.paintedAtHide, percentageAtTheEnd ? atCandidate : QString("100 %"));
    // Painted per frame, not per percentage.
    QVERIFY2(driver.panelPainted.size() < 50, qPrintable(driver.panelPainted.join(", ")));
}

void tst_RewriteRun::endsWithoutWriting_data()
{
    QTest::addColumn<Answer>("answer");
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("candidates");

    QTest::newRow("書き換え中止") << Answer([](TForm9* d) { d->Button2->click(); }) << aborted << 1;
    QTest::newRow("close box") << Answer([](TForm9* d) { d->close(); }) << aborted << 1;
    QTest::newRow("click on 中止 after a skip") << Answer([](TForm9* d) {
        // The zero timer cannot fire inside this function, so the skip comes first and the click
        // arrives when events are next processed. Expecting one candidate means that it takes
        // effect before the second record is offered.
        QTimer::singleShot(0, [] { QTest::mouseClick(frmProgress1->btnCancel1, Qt::LeftButton); });
        skip(d);
    }) << aborted << 1;
    // A cancel that is already waiting wins over the accept: the run has to process events after
    // the dialog closes and before it writes, otherwise 999 would reach the file.
    QTest::newRow("accept with a click on 中止 pending") << Answer([](TForm9* d) {
        field(d, 0)->SetText("999");
        QTimer::singleShot(0, [] { QTest::mouseClick(frmProgress1->btnCancel1, Qt::LeftButton); });
        accept(d);
    }) << aborted << 1;
    // The counterpart of the row above: a right click does not cancel, so the edit is written.
    QTest::newRow("accept after a right click on 中止") << Answer([](TForm9* d) {
        field(d, 0)->SetText("999");
        QTimer::singleShot(0, [] { QTest::mouseClick(frmProgress1->btnCancel1, Qt::RightButton); });
        accept(d);
    }) << rewritten << 1;
}

void tst_RewriteRun::endsWithoutWriting()
{
    QFETCH(Answer, answer);
    QFETCH(QString, message);
    QFETCH(int, candidates);

    const QByteArray bytes = QByteArray(25, 0) + unit + QByteArray(25, 0) + unit + QByteArray(25, 0);
    const QString path = writeFile(bytes);
    prepare(path, "100", "300");
    RunDriver driver({ answer }, path);
    form->Button1->click();
    expectOutcome(driver, message);
    QCOMPARE(driver.shown.size(), candidates);
    // The right-click row is the one that does write, so there the bytes must differ.
    if (message != rewritten)
        QCOMPARE(readFile(path), bytes);
    else
        QVERIFY(readFile(path) != bytes);
}

void tst_RewriteRun::cancelKeysDuringScan_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("candidates");

    // Return and Enter press the cancel button and end the run after the first candidate. Escape
    // and Space do nothing, so the second candidate is still offered and skipped by default.
    QTest::newRow("Return") << int(Qt::Key_Return) << aborted << 1;
    QTest::newRow("Enter") << int(Qt::Key_Enter) << aborted << 1;
    QTest::newRow("Escape") << int(Qt::Key_Escape) << notFound << 2;
    QTest::newRow("Space") << int(Qt::Key_Space) << notFound << 2;
}

void tst_RewriteRun::cancelKeysDuringScan()
{
    QFETCH(int, key);
    QFETCH(QString, message);
    QFETCH(int, candidates);

    const QByteArray bytes = QByteArray(25, 0) + unit + QByteArray(25, 0) + unit + QByteArray(25, 0);
    const QString path = writeFile(bytes);
    prepare(path, "100", "300");
    RunDriver driver({ [key](TForm9* d) {
        // Queued so that the key arrives after the skip, while the progress window is in use
        // again.
        QTimer::singleShot(0, [key] { QTest::keyClick(frmProgress1->btnCancel1, Qt::Key(key)); });
        skip(d);
    } },
        path);
    form->Button1->click();
    expectOutcome(driver, message);
    QCOMPARE(driver.shown.size(), candidates);
    QCOMPARE(readFile(path), bytes);
}

void tst_RewriteRun::editsStoredAsTruncated_data()
{
    QTest::addColumn<QByteArray>("record");
    QTest::addColumn<QString>("hp");
    QTest::addColumn<int>("fieldIndex");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("shownHp");
    QTest::addColumn<QByteArray>("expected");

    // 300 is 0x012C and IMPACT has one byte, so 2C = 44 is stored at offset 6 of the record.
    QTest::newRow("300 in IMPACT stores 44") << unit << "100" << 3 << "300"
                                             << "100" << QByteArray::fromHex("2c0164000a772c770c770d7703");
    QByteArray big = unit;
    // 1234 is 0x04D2. Its low byte D2 is 210, which is why these rows type 210 to find the record.
    big[2] = char(0xd2), big[3] = 0x04; // Hp 1234
    // An index of -1 accepts without typing. HP must come back as D2 04: storing the typed 210
    // would clear the high byte.
    QTest::newRow("HP 1234 accepted untouched") << big << "210" << -1 << ""
                                                << "1234" << big;
    QTest::newRow("HP 1234 with another field changed")
        << big << "210" << 6 << "16"
        << "1234" << QByteArray::fromHex("2c01d2040a770b770c770d7710");
}

void tst_RewriteRun::editsStoredAsTruncated()
{
    QFETCH(QByteArray, record);
    QFETCH(QString, hp);
    QFETCH(int, fieldIndex);
    QFETCH(QString, typed);
    QFETCH(QString, shownHp);
    QFETCH(QByteArray, expected);

    const QString path = writeFile(QByteArray(20, 0) + record + QByteArray(20, 0));
    prepare(path, hp, "300");
    RunDriver driver({ [&](TForm9* d) {
        if (fieldIndex >= 0)
            field(d, fieldIndex)->SetText(typed);
        accept(d);
    } },
        path);
    form->Button1->click();
    expectOutcome(driver, rewritten);
    QCOMPARE(driver.shown.value(0).value(0), shownHp);
    // The record occupies bytes 20 to 32 of the file.
    QCOMPARE(readFile(path).mid(20, 13).toHex(), expected.toHex());
}

void tst_RewriteRun::unconvertibleFieldGivesError()
{
    // A field emptied by the user and confirmed with Return reaches the run as blanks.
    const QByteArray bytes = QByteArray(20, 0) + unit + QByteArray(20, 0);
    const QString path = writeFile(bytes);
    prepare(path, "100", "300");
    RunDriver driver({ [](TForm9* d) {
        d->MaskEdit3->setFocus();
        // The cursor is placed anew for each Delete, which clears the three positions one at a
        // time.
        for (int i = 0; i < 3; ++i) {
            d->MaskEdit3->setCursorPosition(i);
            QTest::keyClick(d->MaskEdit3, Qt::Key_Delete);
        }
        QTest::keyClick(d->MaskEdit3, Qt::Key_Return);
    } },
        path);
    form->Button1->click();
    expectOutcome(driver, failed);
    // The failed conversion must come before any write, so that no part of the record is changed.
    QCOMPARE(readFile(path), bytes);
}

void tst_RewriteRun::cursorRestoredToEarlierOne()
{
    // A cursor other than the default is set first, so that restoring the earlier one can be told
    // apart from simply resetting it.
    Screen->SetCursor(crHandPoint);
    const QString path = writeFile(QByteArray(20, 0) + unit + QByteArray(20, 0));
    prepare(path, "100", "300");
    RunDriver driver({ skip }, path);
    form->Button1->click();
    expectOutcome(driver, notFound);
    // The edit dialog shows the normal cursor although the run shows the hourglass.
    QCOMPARE(driver.dialogCursor, QList<Qt::CursorShape> { Qt::ArrowCursor });
    QCOMPARE(Screen->Cursor(), crHandPoint);
    QVERIFY(QGuiApplication::overrideCursor());
    QCOMPARE(QGuiApplication::overrideCursor()->shape(), Qt::PointingHandCursor);
    // Screen is shared by all tests, so the cursor is put back here; with the default cursor no
    // override may remain.
    Screen->SetCursor(crDefault);
    QVERIFY(!QGuiApplication::overrideCursor());
}

void tst_RewriteRun::windowSystemClickOnCancel()
{
    // A press from the window system reaches the window object first, then 中止 itself.
    const QByteArray bytes = QByteArray(25, 0) + unit + QByteArray(25, 0) + unit + QByteArray(25, 0);
    const QString path = writeFile(bytes);
    prepare(path, "100", "300");
    RunDriver driver({ [](TForm9* d) {
        QTimer::singleShot(0, [] {
            QWidget* button = frmProgress1->btnCancel1;
            // The click is sent to the window, so the button's centre is converted to the window's
            // coordinates.
            const QPoint at = button->mapTo(frmProgress1, button->rect().center());
            QTest::mouseClick(frmProgress1->windowHandle(), Qt::LeftButton, {}, at);
        });
        skip(d);
    } },
        path);
    form->Button1->click();
    expectOutcome(driver, aborted);
    QCOMPARE(driver.shown.size(), 1);
}

void tst_RewriteRun::mainWindowCloseDuringScanIgnored()
{
    // The window system's close request reaches the window object, which passes it to the form.
    const QByteArray bytes = QByteArray(25, 0) + unit + QByteArray(25, 0) + unit + QByteArray(25, 0);
    const QString path = writeFile(bytes);
    prepare(path, "100", "300");
    // Starts as true so that the test fails if the close request is never sent.
    bool closedDuringScan = true;
    RunDriver driver({ [&](TForm9* d) {
        QTimer::singleShot(0, [&] {
            QCloseEvent close;
            QCoreApplication::sendEvent(form->windowHandle(), &close);
            // An event left unaccepted means that the form refused to close.
            closedDuringScan = close.isAccepted();
        });
        skip(d);
    } },
        path);
    form->Button1->click();
    expectOutcome(driver, notFound);
    // The second candidate was still offered after the request, so the scan went on undisturbed.
    QCOMPARE(driver.shown.size(), 2);
    QVERIFY(!closedDuringScan);
    QVERIFY(form->isVisible());
    QVERIFY(form->windowHandle());
}

// The test functions below are declared in the class, so they may be defined after the main
// function.
QTEST_MAIN(tst_RewriteRun)
namespace {

// A unit of HP `hp` / 300 whose BEAM, which the dialog shows, tells it from the others.
QByteArray unitWith(int beam, int hp = 100)
{
    // HP sits at offset 2, low byte first, and BEAM at offset 4 in one byte. HP 50 gives 32 00.
    QByteArray record = unit;
    record[2] = char(hp & 0xFF);
    record[3] = char(hp >> 8);
    record[4] = char(beam);
    return record;
}

// 140 bytes: three equal units (HP 100 / 300) at 20, 60 and 100, BEAM 1, 2 and 3.
QByteArray threeUnits(int changedAt = -1, int hpThere = 100)
{
    // The filler matches neither entry, so the three records are the only candidates for 100 /
    // 300.
    QByteArray bytes(140, '\x07');
    // `changedAt` has an effect only if it is 20, 60 or 100; the default -1 equals no offset and
    // leaves all three units at 100.
    for (const auto& [at, beam] : { std::pair { 20, 1 }, { 60, 2 }, { 100, 3 } })
        bytes.replace(at, 13, unitWith(beam, at == changedAt ? hpThere : 100));
    return bytes;
}

} // namespace

void tst_RewriteRun::narrowedByEarlierSave_data()
{
    QTest::addColumn<QByteArray>("earlier");
    QTest::addColumn<int>("earlierHp");
    QTest::addColumn<QStringList>("shownBeams"); // the BEAM of each candidate shown, in order
    QTest::addColumn<bool>("acceptFirst");

    const QByteArray now = threeUnits();
    // The rule behind all rows: a record that matches now is offered only if the earlier save
    // holds the earlier HP and MaxHp at the same offset. BEAM 3 comes first because the search
    // starts at the end.
    QTest::newRow("same offsets, the same HP") << now << 100 << QStringList { "3", "2", "1" } << false;
    QTest::newRow("equal units, one had 50 HP less")
        << threeUnits(60, 50) << 50 << QStringList { "2" } << true;
    QTest::newRow("equal units, one had 50 HP less, skipped")
        << threeUnits(60, 50) << 50 << QStringList { "2" } << false;
    QTest::newRow("an HP that no unit had") << threeUnits(60, 50) << 51 << QStringList {} << false;
    QByteArray moved = now;
    // 14 bytes replace 14, so the length stays 140 and the record now starts at 61. At offset 60
    // there is no match any more.
    moved.replace(60, 14, QByteArray(1, '\x07') + unitWith(2, 50));
    QTest::newRow("the unit moved by a byte") << moved.left(140) << 50 << QStringList {} << false;
    // The record at 60 would end at 73, beyond the earlier save's end.
    QByteArray shorter = threeUnits(60, 50);
    // Now the units at 20 and 60 both had 50 HP, so only the length of the earlier save decides
    // which are offered.
    shorter.replace(20, 13, unitWith(1, 50));
    QTest::newRow("earlier save shorter, ending inside a record")
        << shorter.left(72) << 50 << QStringList { "1" } << false;
    // The record at 60 fills bytes 60 to 72, so 73 bytes just hold it and 72 do not. The unit at
    // 100 lies beyond the end in both rows and is not offered.
    QTest::newRow("earlier save shorter, ending with a record")
        << shorter.left(73) << 50 << QStringList { "2", "1" } << false;
    // Offsets count from the start of both files, so the 5000 extra bytes must not shift the
    // comparison although the search runs from the end.
    QTest::newRow("earlier save longer")
        << threeUnits(100, 50) + QByteArray(5000, '\x2c') << 50 << QStringList { "3" } << true;
    QTest::newRow("empty earlier save") << QByteArray() << 100 << QStringList {} << false;
}

void tst_RewriteRun::narrowedByEarlierSave()
{
    QFETCH(QByteArray, earlier);
    QFETCH(int, earlierHp);
    QFETCH(QStringList, shownBeams);
    QFETCH(bool, acceptFirst);

    const QByteArray before = threeUnits();
    const QString path = writeFile(before);
    const QString earlierPath = writeFile(earlier, "earlier.dat");
    prepare(path, "100", "300");
    form->Earlier = EarlierChoice { earlierPath, earlierHp, 300 };
    RunDriver driver({ [acceptFirst](TForm9* d) {
        if (!acceptFirst)
            return skip(d);
        field(d, 0)->SetText("250");
        accept(d);
    } },
        path);
    form->Button1->click();
    QStringList beams;
    // Field 2 is BEAM, which is different in each unit and so names the record that was offered.
    for (const QStringList& texts : driver.shown)
        beams << texts[2];
    QCOMPARE(beams, shownBeams);
    expectOutcome(driver, acceptFirst ? rewritten : notFound);
    // The bar must arrive at 100 even when the earlier save rules out every candidate.
    QCOMPARE(driver.bar.last(), 100);
    QByteArray expected = before;
    if (acceptFirst) {
        // BEAM 2 gives 20 + 40 * 1 = 60. HP starts two bytes further on, and 250 fits its low
        // byte, so the high byte stays 0.
        const int at = 20 + 40 * (shownBeams[0].toInt() - 1);
        expected[at + 2] = char(250);
    }
    QCOMPARE(readFile(path).toHex(), expected.toHex());
    // The earlier save is only read; its bytes must be the same after the run.
    QCOMPARE(readFile(earlierPath), earlier);
    // The choice stays for the next search.
    QVERIFY(form->Earlier.has_value());
}

// Makes the earlier save unusable; answers its name.
using EarlierObstacle = std::function<QString(const QString& save, const QString& dir)>;

void tst_RewriteRun::earlierSaveThatCannotServe_data()
{
    QTest::addColumn<EarlierObstacle>("obstacle");
    QTest::addColumn<QString>("message");

    QTest::newRow("missing") << EarlierObstacle([](const QString&, const QString& dir) {
        return dir + "/gone.dat";
    }) << "前のセーブデータが見つかりません。";
    QTest::newRow("folder") << EarlierObstacle([](const QString&, const QString& dir) {
        QDir().mkpath(dir + "/folder.dat");
        return dir + "/folder.dat";
    }) << "前のセーブデータとして、フォルダが指定されています。";
    QTest::newRow("fifo") << EarlierObstacle([](const QString&, const QString& dir) {
        const QString path = dir + "/fifo.dat";
        // Clears the name, as mkfifo does not replace an existing file.
        QFile::remove(path);
        ::mkfifo(QFile::encodeName(path).constData(), 0600);
        return path;
    }) << "前のセーブデータが通常のファイルではありません。";
    // Compared with itself, a save would tell nothing about a change, so the run refuses it under
    // whatever name it is given.
    QTest::newRow("the same file as the save")
        << EarlierObstacle([](const QString& save, const QString&) { return save; })
        << "前のセーブデータが、書き換えるセーブデータと同じファイルです。";
    QTest::newRow("the save under another name (link)") << EarlierObstacle(
        [](const QString& save, const QString& dir) {
            const QString path = dir + "/link.dat";
            QFile::remove(path);
            QFile::link(save, path);
            return path;
        }) << "前のセーブデータが、書き換えるセーブデータと同じファイルです。";
    // A hard link has a path of its own that resolves to nothing else, so comparing resolved paths
    // would not reveal it; the identity of the file has to be compared.
    QTest::newRow("the save under another name (hard link)") << EarlierObstacle(
        [](const QString& save, const QString& dir) {
            const QString path = dir + "/hard.dat";
            QFile::remove(path);
            ::link(QFile::encodeName(save).constData(), QFile::encodeName(path).constData());
            return path;
        }) << "前のセーブデータが、書き換えるセーブデータと同じファイルです。";
}

void tst_RewriteRun::earlierSaveThatCannotServe()
{
    QFETCH(EarlierObstacle, obstacle);
    QFETCH(QString, message);

    const QByteArray bytes = threeUnits();
    const QString path = writeFile(bytes);
    const QString earlierPath = obstacle(path, dir.path());
    prepare(path, "100", "300");
    // HP and MaxHp are valid here, which leaves the file itself as the only reason for the
    // refusal.
    form->Earlier = EarlierChoice { earlierPath, 50, 300 };
    RunDriver driver({});
    form->Button1->click();
    QCOMPARE(driver.messages, 1);
    // The message is a fixed sentence followed by the path, so its two ends are checked
    // separately.
    QVERIFY2(driver.outcome.text.startsWith(message), qPrintable(driver.outcome.text));
    QVERIFY2(driver.outcome.text.endsWith(earlierPath), qPrintable(driver.outcome.text));
    QCOMPARE(driver.outcome.caption, QString("ファイルＩ／Ｏエラー"));
    QCOMPARE(driver.outcome.icon, QMessageBox::Critical);
    QVERIFY(!driver.progressShown);
    QVERIFY(driver.shown.isEmpty());
    QCOMPARE(readFile(path), bytes);
}

// The backup that a run leaves is the save before its edit: the next run narrows with it.
void tst_RewriteRun::ownBackupServesAsEarlierSave()
{
    // The unit with BEAM 2 is healed from 60 to 100; then all three are 100 / 300.
    const QByteArray before = threeUnits(60, 60);
    // A name of its own: the suite's other runs leave backups of data1.dat.
    const QString path = writeFile(before, "data-healed.dat");
    // Of the three units only the one at offset 60 has HP 60, so the first dialog is the right one
    // to accept.
    prepare(path, "60", "300");
    {
        // The inner scope ends this driver before the next one is created; two at once would both
        // watch and answer the same windows.
        RunDriver heal({ [](TForm9* d) {
            field(d, 0)->SetText("100");
            accept(d);
        } },
            path);
        form->Button1->click();
        expectOutcome(heal, rewritten);
    }
    // After the edit the three units are alike in HP and MaxHp, so the save alone no longer shows
    // which one was healed.
    QCOMPARE(readFile(path), threeUnits());
    const std::vector<SaveBackup> backups = ListBackups(path);
    // Exactly one backup, because one run has written to this name.
    QCOMPARE(backups.size(), std::size_t(1));
    QCOMPARE(readFile(backups[0].path), before);

    prepare(path, "100", "300");
    // The backup holds HP 60 at offset 60 and 100 in the other two units, so an earlier HP of 60
    // singles out that one.
    form->Earlier = EarlierChoice { backups[0].path, 60, 300 };
    RunDriver narrowed({}, path);
    form->Button1->click();
    expectOutcome(narrowed, notFound);
    // All three units match 100 / 300 now, yet only the healed one, BEAM 2, may be offered.
    QCOMPARE(narrowed.shown.size(), 1);
    QCOMPARE(narrowed.shown[0][2], QString("2"));
    // Serving as the earlier save must leave the backup's bytes unchanged.
    QCOMPARE(readFile(backups[0].path), before);
}

#include "tst_rewriterun.moc"
