/*
 * Checks how the save folders of Steam's Proton prefixes and of Wine are found below a home
 * folder, what names they get, and how Steam's text files are parsed. Qt Test runs each test
 * function once per row of the table that its _data() partner fills. places() and placeNames()
 * build a real folder tree in a temporary home and pass that home to SavePlaces(). The other tests
 * hand bytes straight to SteamAppName() or SteamLibraryFolders(). Rows share no state, because the
 * temporary home is local to the test function and is removed when it returns.
 */
#include "desktop/save_places.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

class tst_SavePlaces : public QObject {
    Q_OBJECT

private slots:
    // Qt Test pairs a table with its test by name alone, so renaming a slot means renaming its
    // _data partner too.
    void places_data();
    void places();
    void placeNames_data();
    void placeNames();
    void appName_data();
    void appName();
    void appNameErrors_data();
    void appNameErrors();
    void libraryFolders_data();
    void libraryFolders();
    void libraryFoldersErrors_data();
    void libraryFoldersErrors();
};

namespace {

// Both are relative to the home folder. native ends in a slash and steamuser has none, so rows can
// join them around "compatdata/<app id>/" without adding separators.
const QString steamuser = u"pfx/drive_c/users/steamuser"_s;
const QString native = u".local/share/Steam/steamapps/"_s;

} // namespace

void tst_SavePlaces::places_data()
{
    // Folders made below a fresh home, symbolic links as "link>target", the native library's
    // libraryfolders.vdf (@HOME@ stands for the home folder), and the places expected, in order.
    QTest::addColumn<QStringList>("folders");
    QTest::addColumn<QStringList>("links");
    QTest::addColumn<QString>("vdf");
    QTest::addColumn<QStringList>("expected");

    // The app ids are chosen so that numeric and text order differ: 228980 is the smaller number,
    // but as text "1245620" would sort first. The next row but one makes b before a and still
    // expects a, b.
    const QString a = native + u"compatdata/228980/"_s + steamuser;
    const QString b = native + u"compatdata/1245620/"_s + steamuser;
    QTest::newRow("nothing installed") << QStringList {} << QStringList {} << QString() << QStringList {};
    QTest::newRow("native Steam, prefixes by app id")
        << QStringList { b, a } << QStringList {} << QString() << QStringList { a, b };
    // Prefix 4000 has its pfx folder but no drive_c/users/steamuser below it, so only a is
    // expected.
    QTest::newRow("a prefix not yet made is left out") << QStringList { native + u"compatdata/4000/pfx"_s, a }
                                                       << QStringList {} << QString() << QStringList { a };
    // The target is relative to the folder holding the link, so from .steam it leads to
    // .local/share/Steam in the same home. The row makes .steam first because a link needs an
    // existing parent. The place is expected under its .local/share path, not under .steam.
    QTest::newRow("~/.steam/steam links to the native library: once")
        << QStringList { a, u".steam"_s } << QStringList { u".steam/steam>../.local/share/Steam"_s }
        << QString() << QStringList { a };
    // Here .steam/steam is a real folder and not a link, so the place keeps that path.
    QTest::newRow("~/.steam/steam alone")
        << QStringList { u".steam/steam/steamapps/compatdata/70/"_s + steamuser } << QStringList {}
        << QString() << QStringList { u".steam/steam/steamapps/compatdata/70/"_s + steamuser };
    const QString flatpak
        = u".var/app/com.valvesoftware.Steam/.local/share/Steam/steamapps/compatdata/70/"_s + steamuser;
    QTest::newRow("Flatpak Steam") << QStringList { flatpak } << QStringList {} << QString()
                                   << QStringList { flatpak };
    const QString extra = u"games/SteamLibrary/steamapps/compatdata/300/"_s + steamuser;
    // Entry "0" lists the native library again, yet a is expected once. The pair inside "apps"
    // must not be mistaken for a library.
    QTest::newRow("an extra library of libraryfolders.vdf")
        << QStringList { a, extra } << QStringList {} << uR"("libraryfolders"
{
	"0"
	{
		"path"		"@HOME@/.local/share/Steam"
		"apps"		{ "228980"		"1234" }
	}
	"1"
	{
		"path"		"@HOME@/games/SteamLibrary"
	}
})"_s << QStringList { a, extra };
    // The folder "gone" is never made. Such an entry adds nothing and does not disturb the places
    // of other libraries.
    QTest::newRow("a listed library that is gone")
        << QStringList { a } << QStringList {}
        << u"\"libraryfolders\" { \"1\" { \"path\" \"@HOME@/gone\" } }"_s << QStringList { a };
    QTest::newRow("Wine: each user but Public")
        << QStringList { u".wine/drive_c/users/Public"_s, u".wine/drive_c/users/player"_s } << QStringList {}
        << QString() << QStringList { u".wine/drive_c/users/player"_s };
    // The Wine folder is made first, so the expected order cannot come from the order of creation.
    QTest::newRow("Proton before Wine")
        << QStringList { u".wine/drive_c/users/player"_s, a } << QStringList {} << QString()
        << QStringList { a, u".wine/drive_c/users/player"_s };
    // The folders stop at users, leaving the name steamuser free for a plain file. places()
    // recognises this row by its tag to make that file, so the text must stay the same in both.
    QTest::newRow("a file where a folder should be")
        << QStringList { native + u"compatdata/50/pfx/drive_c/users"_s } << QStringList {} << QString()
        << QStringList {};
}

void tst_SavePlaces::places()
{
    QFETCH(QStringList, folders);
    QFETCH(QStringList, links);
    QFETCH(QString, vdf);
    QFETCH(QStringList, expected);
    QTemporaryDir temporary;
    // Paths are compared as strings below, so symbolic links in the temporary path are resolved
    // first.
    const QString home = QDir(temporary.path()).canonicalPath();
    QDir dir(home);
    for (const QString& folder : folders)
        QVERIFY(dir.mkpath(folder));
    if (QTest::currentDataTag() == u"a file where a folder should be"_s) {
        QFile file(dir.filePath(native + u"compatdata/50/pfx/drive_c/users/steamuser"_s));
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    // Links come after the folders, since the parent of each link must exist. parts[0] is the
    // link, parts[1] its target, passed on as written so that a relative target stays relative.
    for (const QString& link : links) {
        const QStringList parts = link.split(u'>');
        QVERIFY(QFile::link(parts[1], dir.filePath(parts[0])));
    }
    // mkpath() also succeeds on a folder that exists. The file is closed at the end of this block,
    // which puts its buffered bytes on disk before SavePlaces() runs.
    if (!vdf.isEmpty()) {
        QVERIFY(dir.mkpath(native));
        QFile file(dir.filePath(native + u"libraryfolders.vdf"_s));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QString(vdf).replace(u"@HOME@"_s, home).toUtf8());
    }
    QStringList absolute;
    for (const QString& place : expected)
        absolute.append(dir.filePath(place));
    QStringList found;
    for (const SavePlace& place : SavePlaces(home))
        found.append(place.folder);
    // Comparing whole lists also checks order and duplicates: a library found by two routes would
    // give two entries and fail.
    QCOMPARE(found, absolute);
}

void tst_SavePlaces::placeNames_data()
{
    // A prefix below a fresh home, the manifests written beside its library's compatdata/ as
    // "file>content", and the name the place gets.
    QTest::addColumn<QString>("prefix");
    QTest::addColumn<QStringList>("manifests");
    QTest::addColumn<QString>("name");

    const QString a = native + u"compatdata/228980/"_s + steamuser;
    // The trailing ">" is the separator that placeNames() splits at, so rows append the content
    // directly.
    const QString manifest = native + u"appmanifest_228980.acf>"_s;
    QTest::newRow("the game's manifest")
        << a
        << QStringList { manifest
               + u"\"AppState\"\n{\n\t\"appid\"\t\t\"228980\"\n\t\"name\"\t\t\"Veldanox\"\n}\n"_s }
        << u"Veldanox (steamuser)"_s;
    QTest::newRow("a Japanese name") << a
                                     << QStringList { manifest
                                            + u"\"AppState\" { \"name\" \"ヴェルダ・ノクス\" }"_s }
                                     << u"ヴェルダ・ノクス (steamuser)"_s;
    // The file holds \" for each inner quote. The name must run on past them to the closing quote,
    // lose the backslashes and be trimmed at both ends.
    QTest::newRow("an escaped quote, spaces around")
        << a << QStringList { manifest + u"\"AppState\" { \"name\" \"  The \\\"Game\\\" \" }"_s }
        << u"The \"Game\" (steamuser)"_s;
    // With no usable name, the number of the prefix's folder below compatdata/ stands in for it.
    // The error rows below expect the same.
    QTest::newRow("no manifest: the app id") << a << QStringList {} << u"228980 (steamuser)"_s;
    QTest::newRow("another game's manifest only")
        << a << QStringList { native + u"appmanifest_70.acf>\"AppState\" { \"name\" \"Half-Life\" }"_s }
        << u"228980 (steamuser)"_s;
    QTest::newRow("a manifest without a name")
        << a << QStringList { manifest + u"\"AppState\" { \"appid\" \"228980\" }"_s }
        << u"228980 (steamuser)"_s;
    QTest::newRow("an empty name") << a << QStringList { manifest + u"\"AppState\" { \"name\" \"\" }"_s }
                                   << u"228980 (steamuser)"_s;
    QTest::newRow("a damaged manifest")
        << a << QStringList { manifest + u"\x01{{\"\"}"_s } << u"228980 (steamuser)"_s;
    // Only a "name" directly inside "AppState" counts; this one is a level further down, in
    // "UserConfig".
    QTest::newRow("a name deeper down is not the game's")
        << a << QStringList { manifest + u"\"AppState\" { \"UserConfig\" { \"name\" \"x\" } }"_s }
        << u"228980 (steamuser)"_s;
    const QString flatpak = u".var/app/com.valvesoftware.Steam/.local/share/Steam/steamapps/"_s;
    // Both libraries hold a manifest for 228980, but only the Flatpak one has a prefix. The name
    // must come from the manifest beside that prefix's compatdata/.
    QTest::newRow("the manifest of the prefix's own library")
        << flatpak + u"compatdata/228980/"_s + steamuser
        << QStringList { flatpak + u"appmanifest_228980.acf>\"AppState\" { \"name\" \"Flatpak game\" }"_s,
               manifest + u"\"AppState\" { \"name\" \"Native game\" }"_s }
        << u"Flatpak game (steamuser)"_s;
    // The expected name is empty: a Wine place carries none of its own.
    QTest::newRow("Wine users keep their folder's name")
        << u".wine/drive_c/users/player"_s << QStringList {} << QString();
}

void tst_SavePlaces::placeNames()
{
    QFETCH(QString, prefix);
    QFETCH(QStringList, manifests);
    QFETCH(QString, name);
    QTemporaryDir temporary;
    const QString home = QDir(temporary.path()).canonicalPath();
    QDir dir(home);
    QVERIFY(dir.mkpath(prefix));
    for (const QString& manifest : manifests) {
        // Only the first ">" separates, so the content may hold more. For "x.acf>y" split is 5,
        // the file is "x.acf" and the content starts at 6.
        const qsizetype split = manifest.indexOf(u'>');
        // The manifest may belong to a library without a prefix, as in the Flatpak row, so its
        // folder may not exist yet.
        QVERIFY(dir.mkpath(QFileInfo(manifest.left(split)).path()));
        QFile file(dir.filePath(manifest.left(split)));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(manifest.mid(split + 1).toUtf8());
    }
    const QList<SavePlace> places = SavePlaces(home);
    // A failed QCOMPARE leaves the function, so places[0] is read only when there is an entry.
    QCOMPARE(places.size(), 1);
    QCOMPARE(places[0].folder, dir.filePath(prefix));
    QCOMPARE(places[0].name, name);
}

void tst_SavePlaces::appName_data()
{
    QTest::addColumn<QByteArray>("acf");
    QTest::addColumn<QString>("name");

    QTest::newRow("Steam's file") << QByteArray(R"("AppState"
{
	"appid"		"228980"
	"Universe"		"1"
	"name"		"Steamworks Common Redistributables"
	"StateFlags"		"4"
	"installdir"		"Steamworks Shared"
	"InstalledDepots"
	{
		"228983"
		{
			"manifest"		"8124929965194586177"
		}
	}
}
)") << u"Steamworks Common Redistributables"_s;
    QTest::newRow("key in another case") << QByteArray(R"("AppState" { "Name" "Game" })") << u"Game"_s;
    QTest::newRow("the first name counts") << QByteArray(R"("AppState" { "name" "A" "name" "B" })") << u"A"_s;
}

void tst_SavePlaces::appName()
{
    QFETCH(QByteArray, acf);
    QFETCH(QString, name);
    QCOMPARE(SteamAppName(acf), name);
}

void tst_SavePlaces::appNameErrors_data()
{
    QTest::addColumn<QByteArray>("acf");

    QTest::newRow("empty") << QByteArray();
    // The length is given because the data starts with a zero byte; without it the array would be
    // empty and repeat the row above.
    QTest::newRow("binary") << QByteArray("\x00\xff{{}}}\"", 8);
    QTest::newRow("name at the top, outside AppState") << QByteArray(R"("name" "x" "AppState" { })");
    QTest::newRow("name holding a block") << QByteArray(R"("AppState" { "name" { "a" "b" } })");
    QTest::newRow("name without a value") << QByteArray(R"("AppState" { "name" })");
}

void tst_SavePlaces::appNameErrors()
{
    QFETCH(QByteArray, acf);
    // QString compares null and empty as equal, so this accepts either as the sign that no name
    // was found.
    QCOMPARE(SteamAppName(acf), QString());
}

void tst_SavePlaces::libraryFolders_data()
{
    QTest::addColumn<QByteArray>("vdf");
    QTest::addColumn<QStringList>("folders");

    QTest::newRow("today's file") << QByteArray(R"("libraryfolders"
{
	"0"
	{
		"path"		"/home/p/.local/share/Steam"
		"label"		""
		"contentid"		"123"
		"apps"
		{
			"228980"		"123456"
		}
	}
	"1"
	{
		"path"		"/mnt/games/SteamLibrary"
	}
}
)") << QStringList { u"/home/p/.local/share/Steam"_s, u"/mnt/games/SteamLibrary"_s };
    // Here the number itself is the key of the path. The other two keys also hold text values, so
    // the key must decide what counts as a library.
    QTest::newRow("older file: numbered paths at the top")
        << QByteArray("\"LibraryFolders\"\n{\n\t\"TimeNextStatsReport\"\t\t\"1600000000\"\n"
                      "\t\"ContentStatsID\"\t\t\"-123\"\n\t\"1\"\t\t\"/media/disk/Steam\"\n}\n")
        << QStringList { u"/media/disk/Steam"_s };
    // The raw string holds two backslashes, the file's escape for one. The expected literal is C++
    // escaped, so it means D:\SteamLibrary with a single one.
    QTest::newRow("escaped backslashes")
        << QByteArray(R"("libraryfolders" { "0" { "path" "D:\\SteamLibrary" } })")
        << QStringList { u"D:\\SteamLibrary"_s };
    QTest::newRow("key in another case and a comment")
        << QByteArray("// made by hand\n\"libraryfolders\" { \"0\" { \"Path\" \"/srv/steam\" } }")
        << QStringList { u"/srv/steam"_s };
    QTest::newRow("japanese folder") << QByteArray(
        "\"libraryfolders\" { \"0\" { \"path\" \"/home/p/\xE3\x82\xB2\xE3\x83\xBC\xE3\x83\xA0\" } }")
                                     << QStringList { u"/home/p/ゲーム"_s };
}

void tst_SavePlaces::libraryFolders()
{
    QFETCH(QByteArray, vdf);
    QFETCH(QStringList, folders);
    QCOMPARE(SteamLibraryFolders(vdf), folders);
}

void tst_SavePlaces::libraryFoldersErrors_data()
{
    QTest::addColumn<QByteArray>("vdf");
    QTest::addColumn<QStringList>("folders");

    QTest::newRow("empty") << QByteArray() << QStringList {};
    QTest::newRow("not a vdf at all") << QByteArray("\x00\xff{{}}}\"", 8) << QStringList {};
    // The end of the input ends the open string, and the part read so far is still returned.
    QTest::newRow("cut off inside a path")
        << QByteArray(R"("libraryfolders" { "0" { "path" "/mnt/ga)") << QStringList { u"/mnt/ga"_s };
    QTest::newRow("a path key holding a block")
        << QByteArray(R"("libraryfolders" { "0" { "path" { } } })") << QStringList {};
    // Surplus closing braces at the top must not upset the nesting depth, or the block after them
    // would be missed.
    QTest::newRow("too many closing braces")
        << QByteArray(R"(} } "libraryfolders" { "0" { "path" "/a" } })") << QStringList { u"/a"_s };
}

// Unlike appNameErrors(), the rows carry an expected list, because damaged input may still yield
// folders.
void tst_SavePlaces::libraryFoldersErrors()
{
    QFETCH(QByteArray, vdf);
    QFETCH(QStringList, folders);
    QCOMPARE(SteamLibraryFolders(vdf), folders);
}

// These tests need no display, so a core application without a GUI is enough.
QTEST_GUILESS_MAIN(tst_SavePlaces)
#include "tst_saveplaces.moc"
