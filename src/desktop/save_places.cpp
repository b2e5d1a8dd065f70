/*
 * Finds save folders by reading Steam's own text files and then testing what is on disk.
 * SavePlaces first gathers the libraries, taking extra ones from SteamLibraryFolders, then walks
 * each library's prefixes and names them through SteamAppName, and ends with the Wine users. Both
 * parsers run on forEachPair, which pairs up the tokens of tokenize. Malformed text or a missing
 * file raises no error; it only yields fewer places or plainer names.
 */
#include "desktop/save_places.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>

namespace {

// The tokens of Valve's KeyValues text: quoted strings (with backslash escapes) and braces.
struct Token {
    enum Kind { String, Open, Close } kind;
    QString text;
};

// Characters outside quotes, braces and comments are skipped one by one, so an unquoted word gives
// no token.
QList<Token> tokenize(const QByteArray& vdf)
{
    QList<Token> tokens;
    qsizetype i = 0;
    while (i < vdf.size()) {
        const char c = vdf[i];
        if (c == '{' || c == '}') {
            tokens.append(Token { c == '{' ? Token::Open : Token::Close, {} });
            ++i;
        } else if (c == '"') {
            QByteArray text;
            for (++i; i < vdf.size() && vdf[i] != '"'; ++i) {
                // The backslash is dropped and the next character kept as it is: C:\\Games in the
                // file becomes C:\Games, and an escaped quote does not end the string.
                if (vdf[i] == '\\' && i + 1 < vdf.size())
                    ++i;
                text += vdf[i];
            }
            // Steps over the closing quote; an unclosed string runs to the end of the data and
            // still counts.
            ++i;
            tokens.append(Token { Token::String, QString::fromUtf8(text) });
        } else if (c == '/' && i + 1 < vdf.size() && vdf[i + 1] == '/') {
            i = vdf.indexOf('\n', i);
            if (i < 0)
                break;
        } else {
            ++i;
        }
    }
    return tokens;
}

// Each "key" "value" pair, with the depth of braces it lies at, until visit returns false.
template <typename Visit> void forEachPair(const QByteArray& vdf, Visit visit)
{
    const QList<Token> tokens = tokenize(vdf);
    int depth = 0;
    for (qsizetype i = 0; i < tokens.size(); ++i) {
        const Token& token = tokens[i];
        if (token.kind != Token::String) {
            // A stray closing brace cannot take the depth below zero.
            depth = std::max(0, depth + (token.kind == Token::Open ? 1 : -1));
            continue;
        }
        // A string before a brace names a block and has no value: "libraryfolders" { is passed
        // over here, and its contents are then met at depth 1.
        if (i + 1 >= tokens.size() || tokens[i + 1].kind != Token::String)
            continue;
        // The value is consumed with its key, or it would be taken as the next key.
        if (!visit(depth, token.text, tokens[++i].text))
            return;
    }
}

void addFolder(QStringList& places, const QString& path)
{
    // Empty for a path that does not exist. Links are resolved, so two roots leading to one folder
    // add it once.
    const QString canonical = QFileInfo(path).canonicalFilePath();
    if (!canonical.isEmpty() && QFileInfo(canonical).isDir() && !places.contains(canonical))
        places.append(canonical);
}

void addPlace(QList<SavePlace>& places, const QString& path, const QString& name)
{
    const QString canonical = QFileInfo(path).canonicalFilePath();
    if (canonical.isEmpty() || !QFileInfo(canonical).isDir())
        return;
    // The first entry for a folder wins, along with its name.
    if (std::none_of(
            places.cbegin(), places.cend(), [&](const SavePlace& p) { return p.folder == canonical; }))
        places.append({ canonical, name });
}

// "<game> (steamuser)", the game named by the manifest Steam keeps beside compatdata/.
QString protonName(const QString& steamapps, const QString& app)
{
    QFile manifest(steamapps + QStringLiteral("/appmanifest_") + app + QStringLiteral(".acf"));
    QString game;
    // The read is capped at 1 MiB; simplified() keeps a name with line breaks or runs of spaces on
    // one line.
    if (manifest.open(QIODevice::ReadOnly))
        game = SteamAppName(manifest.read(1 << 20)).simplified();
    return (game.isEmpty() ? app : game) + QStringLiteral(" (steamuser)");
}

QStringList subfolders(const QString& path)
{
    return QDir(path).entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
}

} // namespace

QStringList SteamLibraryFolders(const QByteArray& vdf)
{
    // Today's file: "libraryfolders" { "0" { "path" "..." ... } }; older ones: "1" "..." at the top.
    QStringList folders;
    forEachPair(vdf, [&](int depth, const QString& key, const QString& value) {
        bool numbered = false;
        key.toUInt(&numbered);
        // The depth matters for numbered keys: those in a block nested inside a library's entry
        // lie at depth 3 and are not taken for folders.
        if ((depth == 2 && key.compare(u"path", Qt::CaseInsensitive) == 0) || (depth == 1 && numbered))
            folders.append(value);
        return true;
    });
    return folders;
}

QString SteamAppName(const QByteArray& acf)
{
    // "AppState" { "appid" "228980" "name" "..." ... }
    QString name;
    forEachPair(acf, [&](int depth, const QString& key, const QString& value) {
        if (depth != 1 || key.compare(u"name", Qt::CaseInsensitive) != 0)
            return true;
        name = value;
        // Ends the walk at the first name.
        return false;
    });
    return name;
}

QList<SavePlace> SavePlaces(const QString& home)
{
    const QDir dir(home);
    QStringList libraries;
    for (const char* root :
        { ".local/share/Steam", ".steam/steam", ".var/app/com.valvesoftware.Steam/.local/share/Steam",
            ".var/app/com.valvesoftware.Steam/data/Steam" }) {
        const QString library = dir.filePath(QString::fromLatin1(root));
        addFolder(libraries, library);
        QFile list(library + QStringLiteral("/steamapps/libraryfolders.vdf"));
        if (list.open(QIODevice::ReadOnly))
            for (const QString& extra : SteamLibraryFolders(list.readAll()))
                addFolder(libraries, extra);
    }

    QList<SavePlace> places;
    for (const QString& library : libraries) {
        const QString steamapps = library + QStringLiteral("/steamapps");
        const QString compatdata = steamapps + QStringLiteral("/compatdata");
        QStringList apps = subfolders(compatdata);
        // Shorter ids first, then by text, which puts plain numbers in numeric order: 620 before
        // 1091500.
        std::sort(apps.begin(), apps.end(), [](const QString& a, const QString& b) {
            return a.size() != b.size() ? a.size() < b.size() : a < b;
        });
        for (const QString& app : apps) {
            const QString folder = compatdata + u'/' + app + QStringLiteral("/pfx/drive_c/users/steamuser");
            // Tested before protonName, so manifests are opened only for prefixes that have this
            // folder.
            if (QFileInfo(folder).isDir())
                addPlace(places, folder, protonName(steamapps, app));
        }
    }
    const QString wineUsers = dir.filePath(QStringLiteral(".wine/drive_c/users"));
    for (const QString& user : subfolders(wineUsers))
        if (user != u"Public")
            addPlace(places, wineUsers + u'/' + user, {});
    return places;
}
