/*
 * Generates a small Qt Help collection next to the test executable by running qhelpgenerator on
 * sources written to a scratch folder. build() must succeed before a test opens collectionPath();
 * it returns an empty string on success and an error text otherwise. hide() and unhide() then make
 * the collection disappear and come back by renaming it, without generating it again.
 */
#include "tests/app/helpcollectionfixture.h"

#include "tests/support/scratchfolder.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>

namespace {

// Both arguments go in unescaped, so they must already be valid HTML; the title serves as page
// title and as heading.
QByteArray page(const QByteArray &title, const QByteArray &body)
{
    return "<html><head><title>" + title + "</title></head><body><h1>" + title + "</h1>" + body + "</body></html>";
}

QString folder()
{
    return QCoreApplication::applicationDirPath();
}

} // namespace

QString HelpCollectionFixture::collectionPath()
{
    return QDir(folder()).filePath(QStringLiteral("CorvaleHelp.qhc"));
}

QString HelpCollectionFixture::build()
{
    ScratchFolder sources;
    // The contents nest four levels deep under "First", while "Middle" has one child and "Last"
    // none. The keyword "double" leads to two pages, and other.html is reachable through it but
    // not through the contents.
    sources.write("fixture.qhp", R"(<?xml version="1.0" encoding="UTF-8"?>
<QtHelpProject version="1.0">
  <namespace>example.corvale.fixture</namespace>
  <virtualFolder>doc</virtualFolder>
  <filterSection>
    <toc>
      <section title="First" ref="first.html">
        <section title="Second" ref="second.html">
          <section title="Third" ref="third.html">
            <section title="Fourth" ref="fourth.html"/>
          </section>
        </section>
      </section>
      <section title="Middle" ref="middle.html">
        <section title="Beta" ref="beta.html"/>
      </section>
      <section title="Last" ref="last.html"/>
    </toc>
    <keywords>
      <keyword name="Beta" id="twice" ref="beta.html"/>
      <keyword name="single" id="middle" ref="middle.html"/>
      <keyword name="double" ref="beta.html"/>
      <keyword name="double" ref="other.html"/>
    </keywords>
    <files>
      <file>*.html</file>
      <file>lib/*.png</file>
    </files>
  </filterSection>
</QtHelpProject>
)");
    sources.write("first.html", page("First", "<p>The first topic.</p>"));
    sources.write("second.html", page("Second", "<p>The second level.</p>"));
    sources.write("third.html", page("Third", "<p>The third level.</p>"));
    sources.write("fourth.html", page("Fourth", "<p>The fourth level.</p>"));
    // Holds an image far wider than its source picture, a web link and a link to another page of
    // the same set.
    sources.write("middle.html",
                  page("Middle",
                       "<p><img src=\"lib/wide.png\" height=\"100\" width=\"2000\"></p>"
                       "<p><a href=\"https://corvale.example/\">web</a></p>"
                       "<p><a href=\"last.html\">local</a></p>"));
    sources.write("other.html", page("Other", "<p>A page outside the contents.</p>"));
    // An identifier names one page per documentation set: the second page of "twice" is in a
    // second set, which adds no contents.
    sources.write("more/more.qhp", R"(<?xml version="1.0" encoding="UTF-8"?>
<QtHelpProject version="1.0">
  <namespace>example.corvale.fixture.more</namespace>
  <virtualFolder>doc</virtualFolder>
  <filterSection>
    <toc/>
    <keywords>
      <keyword name="Alpha" id="twice" ref="alpha.html"/>
    </keywords>
    <files>
      <file>alpha.html</file>
    </files>
  </filterSection>
</QtHelpProject>
)");
    sources.write("more/alpha.html", page("Alpha", "<p>Alpha page.</p>"));
    sources.write("beta.html", page("Beta", "<p>Beta page.</p>"));
    sources.write("last.html", page("Last", "<p>The last topic.</p>"));
    // The picture is only 20 by 1 pixels; the attributes in middle.html stretch it to 2000 by 100.
    QImage picture(20, 1, QImage::Format_RGB32);
    picture.fill(Qt::blue);
    QByteArray png;
    QBuffer buffer(&png);
    // The buffer writes straight into png, and must be open for writing before the image is saved
    // to it.
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");
    sources.write("lib/wide.png", png);

    const QString qch = QDir(folder()).filePath(QStringLiteral("CorvaleHelp.qch"));
    const QString moreQch = QDir(folder()).filePath(QStringLiteral("CorvaleHelpMore.qch"));
    // The inputs are relative to this project file, whereas %1 and %2 become full paths in the
    // application folder. Each path appears twice, since a generated set must also be registered
    // to be part of the collection.
    sources.write("fixture.qhcp",
                  QStringLiteral(R"(<?xml version="1.0" encoding="UTF-8"?>
<QHelpCollectionProject version="1.0">
  <docFiles>
    <generate>
      <file><input>fixture.qhp</input><output>%1</output></file>
      <file><input>more/more.qhp</input><output>%2</output></file>
    </generate>
    <register><file>%1</file><file>%2</file></register>
  </docFiles>
</QHelpCollectionProject>
)")
                      .arg(qch, moreQch)
                      .toUtf8());
    // Results of an earlier run go first; otherwise an old collection could satisfy the existence
    // check below although nothing new was generated.
    QFile::remove(collectionPath());
    QFile::remove(qch);
    QFile::remove(moreQch);
    QProcess generator;
    // Puts error output into the same stream, so that readAll() below returns it with the rest.
    generator.setProcessChannelMode(QProcess::MergedChannels);
    generator.start(QStringLiteral(CORVALE_QHELPGENERATOR),
                    {sources.filePath("fixture.qhcp"), QStringLiteral("-o"), collectionPath()});
    // The wait also fails when the program could not be started, or is still running after 60
    // seconds. The exit code means something only after a normal exit, so the exit status is
    // tested before it.
    if (!generator.waitForFinished(60000) || generator.exitStatus() != QProcess::NormalExit || generator.exitCode() != 0
        || !QFile::exists(collectionPath()))
        return QStringLiteral("qhelpgenerator failed: ") + QString::fromLocal8Bit(generator.readAll());
    return QString();
}

void HelpCollectionFixture::hide()
{
    // QFile::rename() does not overwrite, so the collection stays visible if a hidden copy already
    // exists.
    QFile::rename(collectionPath(), collectionPath() + QStringLiteral(".hidden"));
}

void HelpCollectionFixture::unhide()
{
    // Without a hidden copy this does nothing, so it can be called whether or not hide() ran
    // before.
    if (QFile::exists(collectionPath() + QStringLiteral(".hidden")))
        QFile::rename(collectionPath() + QStringLiteral(".hidden"), collectionPath());
}
