#include "forms/aboutman.h"

#include "app/handler_guard.h"
#include "desktop/caption_hints.h"
#include "desktop/fonts.h"
#include "desktop/placement_store.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QCloseEvent>
#include <QPainter>
#include <QTextBlock>
#include <QTimer>
#include <cmath>
#include <cstdlib>

TfrmAboutMan* frmAboutMan = nullptr;

// The pictures and the icon are compiled into this static library; referencing them here keeps the
// linker from dropping them from the program (the main window always links the About box).
// Outside the namespace below, since Q_INIT_RESOURCE declares a global function.
static const bool resourcesRegistered = [] {
    Q_INIT_RESOURCE(resources);
    return true;
}();

namespace {

// The layout is designed at 96 pixels per inch; font heights and sizes convert at that rate.
constexpr int designPpi = 96;

int MulDiv(int number, int numerator, int denominator)
{
    return int(std::lround(double(number) * numerator / denominator));
}

// The credits are pixels: a screen reader reads their lines as the text of a label, which is the
// view's name.
class CreditsText : public QAccessibleWidget, public QAccessibleTextInterface {
public:
    explicit CreditsText(QWidget* view)
        : QAccessibleWidget(view, QAccessible::StaticText)
    {
    }

    void* interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::TextInterface)
            return static_cast<QAccessibleTextInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    using QAccessibleWidget::text;
    QString text(int startOffset, int endOffset) const override
    {
        return credits().mid(startOffset, endOffset - startOffset);
    }
    int characterCount() const override { return int(credits().size()); }
    void selection(int, int* startOffset, int* endOffset) const override { *startOffset = *endOffset = 0; }
    int selectionCount() const override { return 0; }
    void addSelection(int, int) override { }
    void removeSelection(int) override { }
    void setSelection(int, int, int) override { }
    int cursorPosition() const override { return 0; }
    void setCursorPosition(int) override { }
    QRect characterRect(int) const override { return {}; }
    int offsetAtPoint(const QPoint&) const override { return -1; }
    void scrollToSubstring(int, int) override { }
    QString attributes(int, int* startOffset, int* endOffset) const override
    {
        *startOffset = 0;
        *endOffset = characterCount();
        return {};
    }

private:
    QString credits() const { return widget()->accessibleName(); }
};

QAccessibleInterface* creditsText(const QString&, QObject* object)
{
    auto* view = object && object->isWidgetType() ? static_cast<QWidget*>(object) : nullptr;
    if (!view || view->objectName() != QLatin1String("pbxView")
        || !qobject_cast<TfrmAboutMan*>(view->window()))
        return nullptr;
    return new CreditsText(view);
}

} // namespace

TfrmAboutMan::TfrmAboutMan(QWidget* owner)
    : TForm(owner,
        Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint
            | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint)
{
    setupUi(this);
    setFixedSize(344, 302);
    RequestDialogCaption(*this);
    SetFont(this, PGothic, 12);
    SetFont(Label1, PGothic, 15, fsBold | fsItalic);
    SetFont(Memo1, Gothic, 15, fsItalic);
    Button1->setDefault(false);

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(1000);
    connect(Timer1, &QTimer::timeout, this, guard([this] { Timer1Timer(); }));
    connect(Button1, &QPushButton::clicked, this, guard([this] { Button1Click(); }));

    // The view's own bitmap, of the control's size, white until the first tick draws on it.
    surface_ = QImage(pbxView->size(), QImage::Format_RGB32);
    surface_.fill(Qt::white);
    pbxView->setPixmap(QPixmap::fromImage(surface_));
    // The credits are pixels; a screen reader reads their lines from here (creditsText).
    QStringList credits;
    for (const QString& line : Memo1->toPlainText().split(u'\n'))
        if (!line.trimmed().isEmpty())
            credits.append(line.trimmed());
    static const bool installed = [] {
        QAccessible::installFactory(creditsText);
        return true;
    }();
    Q_UNUSED(installed);
    pbxView->setAccessibleName(credits.join(u'\n'));

    Guarded([this] { FormCreate(); });
}

void TfrmAboutMan::FormCreate()
{
    PlacementStore::Restore(*this, keyAboutman);
    scrollOffset_ = 0;
    surfaceFont_ = QFont(Memo1->font().family());
    const int points = MulDiv(std::abs(Memo1->font().pixelSize()), 72, designPpi);
    surfaceFont_.setPixelSize(MulDiv(points, designPpi, 72));
    surfaceFont_.setItalic(true);
    // Plain pixels, as the text is drawn on a bitmap; no smoothing against the background.
    surfaceFont_.setStyleStrategy(QFont::NoAntialias);
    Timer1->setInterval(100);
    Timer1->start();
}

void TfrmAboutMan::Timer1Timer()
{
    QPainter painter(&surface_);
    // The background wipes the previous frame.
    const QRect view(0, 0, pbxView->width(), pbxView->height());
    painter.drawPixmap(view, imgBack->pixmap(), view);

    painter.setFont(surfaceFont_);
    const int ascent = painter.fontMetrics().ascent(); // text is placed by its top-left corner
    const int pitch = std::abs(surfaceFont_.pixelSize()) + 4;
    const QTextDocument* credits = Memo1->document();
    const int lines = credits->blockCount();
    for (int i = 0; i < lines; ++i) {
        const QString line = credits->findBlockByNumber(i).text();
        painter.setPen(QColor(128, 128, 128));
        painter.drawText(23, pitch * i + scrollOffset_ + 3 + ascent, line);
        painter.setPen(Qt::black);
        painter.drawText(20, pitch * i + scrollOffset_ + ascent, line);
    }
    painter.end();
    pbxView->setPixmap(QPixmap::fromImage(surface_));

    --scrollOffset_;
    if (scrollOffset_ < -(lines * pitch))
        scrollOffset_ = 0;
}

void TfrmAboutMan::Button1Click()
{
    close();
}

void TfrmAboutMan::FormClose()
{
    // A placement that cannot be stored is reported, and the box closes all the same.
    Guarded([this] { PlacementStore::Store(*this, keyAboutman); });
}

void TfrmAboutMan::closeEvent(QCloseEvent* event)
{
    if (isVisible())
        FormClose();
    event->accept();
    done(2); // the close operation's modal result, mrCancel
}
