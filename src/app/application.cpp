#include "app/application.h"

#include "desktop/form_position.h"
#include "desktop/help_viewer.h"
#include "desktop/standard_icons.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QIcon>
#include <QImageReader>
#include <QMessageBox>
#include <QPixmap>
#include <QPushButton>
#include <QTextEdit>

TApplication* Application = nullptr;

TApplication::TApplication()
    : title_(DefaultTitle(ExeName()))
{
}

namespace {

// Paths are split by characters on the last separator of either kind.
qsizetype lastSeparator(const QString& path)
{
    return std::max(path.lastIndexOf(u'/'), path.lastIndexOf(u'\\'));
}

} // namespace

QString TApplication::DefaultTitle(const QString& exePath)
{
    QString name = exePath.mid(lastSeparator(exePath) + 1);
    name.truncate(name.indexOf(u'.') < 0 ? name.size() : name.indexOf(u'.'));
    return name.left(1) + name.mid(1).toLower();
}

QString TApplication::HelpFileFor(const QString& exePath)
{
    // The extension starts at the last dot of the file name.
    const qsizetype slash = lastSeparator(exePath);
    const qsizetype dot = exePath.lastIndexOf(u'.');
    const qsizetype end = dot > slash ? dot : exePath.size();
    return exePath.left(end) + QStringLiteral(".HLP");
}

QString TApplication::HelpDocument(const QString& helpFile)
{
    if (QFileInfo::exists(helpFile))
        return helpFile;
    const QFileInfo beside(helpFile);
    const QString installed
        = beside.dir().filePath(QStringLiteral("../share/veldanox-edit/") + beside.fileName());
    // A missing document is reported under the name the program looks for first.
    return QFileInfo::exists(installed) ? QDir::cleanPath(installed) : helpFile;
}

void TApplication::SetMainIcon()
{
    // One PNG per size, read as PNG: a reader left to detect the format would first load every
    // image plugin installed to ask each of them, which cost the start about 2 ms.
    const QDir sizes(QStringLiteral(":/MAINICON"));
    QIcon icon;
    for (const QString& name : sizes.entryList(QDir::Files)) {
        QImageReader reader(sizes.filePath(name), "png");
        reader.setAutoDetectImageFormat(false);
        const QImage image = reader.read();
        if (!image.isNull())
            icon.addPixmap(QPixmap::fromImage(image));
    }
    QApplication::setWindowIcon(icon);
}

QString TApplication::ExeName() const
{
    // As the system writes it: on Windows with the drive letter and backslashes.
    return QDir::toNativeSeparators(QCoreApplication::applicationFilePath());
}

void TApplication::HelpContext(int context)
{
    const QString document = HelpDocument(HelpFile);
    if (!ShowHelp(document, context, QApplication::activeWindow()))
        MessageBox(QStringLiteral("ヘルプファイル %1 を開けません。").arg(document), QStringLiteral("ヘルプ"),
            MB_ICONERROR);
}

namespace {

// A box's text is static, as the system's boxes have it: no links to follow, nothing to select.
// The style's default (links reachable) lays the text out through a whole text document, each
// time the box measures itself, which was half of a run's work at 20 MiB. Ctrl+C still copies it.
void PlainText(QMessageBox& box)
{
    box.setTextFormat(Qt::PlainText);
    box.setTextInteractionFlags(Qt::NoTextInteraction);
}

QWidget* messageOwner()
{
    if (QWidget* modal = QApplication::activeModalWidget())
        return modal;
    return QApplication::activeWindow();
}

// Qt shows a box's details in a text that never takes the focus and has no name: a screen reader
// never reads it and the keyboard never reaches it. Shown, it takes the focus; Tab goes on.
class ReachableDetails : public QObject {
public:
    explicit ReachableDetails(QTextEdit* text)
        : QObject(text)
    {
        text->setObjectName(QStringLiteral("details"));
        text->setAccessibleName(QStringLiteral("詳細"));
        text->setFocusPolicy(Qt::StrongFocus);
        text->setTabChangesFocus(true);
        text->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show)
            static_cast<QWidget*>(watched)->setFocus(Qt::OtherFocusReason);
        return false;
    }
};

} // namespace

int TApplication::MessageBox(
    const QString& text, const QString& caption, unsigned flags, const QString& details)
{
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    switch (flags & 0xF0) {
    case MB_ICONERROR: icon = QMessageBox::Critical; break;
    case MB_ICONQUESTION: icon = QMessageBox::Question; break;
    case MB_ICONWARNING: icon = QMessageBox::Warning; break;
    case MB_ICONINFORMATION: icon = QMessageBox::Information; break;
    default: break;
    }
    const bool yesNo = (flags & 0x0F) == MB_YESNO;
    QMessageBox box(QMessageBox::NoIcon, caption, text, QMessageBox::NoButton, messageOwner());
    KeepStandardIcons(box);
    PlainText(box);
    box.setIcon(icon);
    box.setStandardButtons(yesNo ? QMessageBox::Yes | QMessageBox::No : QMessageBox::Ok);
    // As on Windows, the first button is the default one.
    box.setDefaultButton(yesNo ? QMessageBox::Yes : QMessageBox::Ok);
    if (!details.isEmpty()) {
        box.setDetailedText(details);
        if (auto* text = box.findChild<QTextEdit*>())
            new ReachableDetails(text);
    }
    const int answer = box.exec();
    if (answer == QMessageBox::Yes)
        return IDYES;
    if (answer == QMessageBox::No)
        return IDNO;
    return IDOK;
}

void TApplication::ShowException(const std::exception& error)
{
    QString message = ExceptionText(error);
    if (!message.endsWith(u'.'))
        message += u'.';
    QMessageBox box(QMessageBox::Critical, title_, message, QMessageBox::Ok, messageOwner());
    PlainText(box);
    box.exec();
}

void TApplication::HandleException()
{
    try {
        throw;
    } catch (const std::exception& error) {
        ShowException(error);
    } catch (...) {
        ShowException(Exception("不明なエラーが発生しました"));
    }
}

namespace {

// The plain notice, centred on the screen with its real frame, as the form library centres.
class Notice : public QMessageBox, public FormBounds {
public:
    Notice(const QString& caption, const QString& text)
        : QMessageBox(QMessageBox::NoIcon, caption, text, QMessageBox::Ok)
        , FormBounds(static_cast<QWidget&>(*this))
    {
        PlainText(*this);
        // Wide enough that a window manager shows the whole caption beside its icon and buttons.
        QFont bold = font();
        bold.setBold(true);
        const QFontMetrics metrics(bold);
        const int width = metrics.horizontalAdvance(caption) + 8 * metrics.height();
        if (auto* grid = qobject_cast<QGridLayout*>(layout()))
            grid->addItem(new QSpacerItem(width, 0, QSizePolicy::Minimum, QSizePolicy::Fixed),
                grid->rowCount(), 0, 1, grid->columnCount());
    }

protected:
    void showEvent(QShowEvent* event) override
    {
        QMessageBox::showEvent(event);
        Showing();
    }

    bool event(QEvent* event) override
    {
        Framing(*event);
        return QMessageBox::event(event);
    }
};

} // namespace

void ShowMessage(const QString& text)
{
    Notice box(Application ? Application->Title() : QString(), text);
    box.exec();
}

QString Trim(const QString& text)
{
    qsizetype first = 0, last = text.size();
    while (first < last && text[first].unicode() <= 32)
        ++first;
    while (last > first && text[last - 1].unicode() <= 32)
        --last;
    return text.mid(first, last - first);
}

std::int32_t StrToInt(const QString& text)
{
    return StrToInt(std::string_view(text.toUtf8().toStdString()));
}
