#include "app/optionsdialog.h"

#include "core/cardlibrary.h"
#include "core/dsettings.h"
#include "parse/tablewidget.h"
#include "ui_optionsdialog.h"

#include <QColorDialog>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QShortcut>
#include <QSpinBox>
#include <QStandardItemModel>
#include <QTableView>
#include <QTextCodec>
#include <QVector>

#include <algorithm>

namespace {

struct SettingDefault
{
    QString key;
    int page;
    QVariant value;
};

QString profilePath(const QString &fileName)
{
    return QStringLiteral("profiles") + QDir::separator() + fileName;
}

QVariant defaultProfiles()
{
    return QVariantList {
        QStringList {QStringLiteral("F06 default"), profilePath(QStringLiteral("defaultF06.csv")),
                     QStringLiteral("*.f06")},
        QStringList {QStringLiteral("F04 default"), profilePath(QStringLiteral("defaultF04.csv")),
                     QStringLiteral("*.f04")},
        QStringList {QStringLiteral("BDF default"), profilePath(QStringLiteral("defaultBDF.csv")),
                     QStringLiteral("*.bdf;*.dat;*.nas")},
    };
}

// Highlight colours of the dark themes: hue, saturation and value 60/150/70, 120/200/100 and
// 0/200/100 with the channels truncated (QColor::fromHsv rounds the first to #46461d).
const char *const darkShading = "#46461c";
const char *const darkFind = "#156415";
const char *const darkReplace = "#641515";

// Every key the dialog owns, in the order the defaults are written. Built fresh for each write.
QVector<SettingDefault> settingDefaults()
{
    using P = OptionsDialog;
    return {
        {"rezave/nastranVersion", P::PageGeneral, QStringLiteral("NX Nastran 10")},
        {"rezave/libraryPath", P::PageGeneral, QStringLiteral("./libraries")},
        {"rezave/fileFilterModel", P::PageGeneral, QStringList {"*.bdf", "*.dat", "*.nas"}},
        {"rezave/fileFilterResult", P::PageGeneral, QStringList {"*.f04*", "*.f06*", "*.pch*"}},
        {"rezave/recentFileCount", P::PageGeneral, 20},
        {"rezave/tagStr", P::PageGeneral, QStringLiteral("$#cv")},
        {"rezave/theme", P::PageGeneral, 0},
        {"rezave/checkUpdate", P::PageGeneral, false},
        {"file/saveMode", P::PageFile, 1},
        {"file/lineEndings", P::PageFile, 0},
        {"file/encoding", P::PageFile, 106},
        {"file/unicodeBom", P::PageFile, 0},
        {"file/cleanWhitespace", P::PageFile, false},
        {"file/ensureNewlineAtEnd", P::PageFile, false},
        {"editor/tabBehavior", P::PageEditor, 1},
        {"editor/tabStop", P::PageEditor, 8},
        {"view/syntaxHighlightDefault", P::PageView, 3},
        {"view/lineNumbersDefault", P::PageView, 0},
        {"view/gridLinesDefault", P::PageView, 3},
        {"view/formatMarksDefault", P::PageView, 0},
        {"view/currentLineHighlightDefault", P::PageView, 0},
        {"view/lineWrapDefault", P::PageView, 1},
        {"view/currentLineShading", P::PageView, QColor(Qt::yellow).lighter(160)},
        {"search/findColor", P::PageSearch, QColor(Qt::green).lighter(180)},
        {"search/replaceColor", P::PageSearch, QColor(Qt::red).lighter(180)},
        {"search/historyCount", P::PageSearch, 20},
        {"search/persistOptions", P::PageSearch, 1},
        {"search/maxLength", P::PageSearch, 2047},
        {"search/resultsBuffer", P::PageSearch, 10000},
        {"contents/profiles", P::PageContents, defaultProfiles()},
    };
}

const QStringList viewDefaultKeys {
    "view/syntaxHighlightDefault", "view/lineNumbersDefault",          "view/gridLinesDefault",
    "view/formatMarksDefault",     "view/currentLineHighlightDefault", "view/lineWrapDefault"};
const QStringList searchOptionKeys {"search/findColor", "search/replaceColor", "search/historyCount",
                                    "search/maxLength", "search/resultsBuffer"};

QString colorStyleSheet(const QColor &color)
{
    return QStringLiteral("background-color: %1; border: 1px solid black").arg(color.name());
}

QString boxTitle()
{
    return QCoreApplication::applicationName() + OptionsDialog::tr(" - Options");
}

} // namespace

OptionsDialog::OptionsDialog(QWidget *parent) : QDialog(parent), ui(new Ui::OptionsDialog)
{
    ui->setupUi(this);
    ui->listWidget->setFixedWidth(int(ui->listWidget->sizeHintForColumn(0) * 1.2));

    settings = new DSettings(this);

    fillLibraryNames();
    fillEncodings();

    profilesModel = new QStandardItemModel(0, 3, this);
    const QStringList headers {tr("Name"), tr("Path"), tr("[Filter]")};
    const QStringList tips {
        tr("Profile name as it appears in 'Contents Viewer' drop-down box."),
        tr("Path to CSV file containing search expressions. Non-absolute paths are relative to application folder."),
        tr("[Optional] File filter to automatically apply profile to files that satisfy the filter.")};
    for (int column = 0; column < 3; ++column) {
        auto *header = new QStandardItem(headers.at(column));
        header->setToolTip(tips.at(column));
        profilesModel->setHorizontalHeaderItem(column, header);
    }
    ui->tableProfiles->setModel(profilesModel);
    ui->tableProfiles->setModes(TableWidget::AddRemoveRows | TableWidget::MoveRows);
    ui->tableProfiles->setStandardDelegate(1, TableWidget::BrowseDelegate);
    connect(ui->tableProfiles, &TableWidget::tableChanged, this, &OptionsDialog::contentProfilesChanged);

    auto *help = new QShortcut(QKeySequence::HelpContents, this);
    help->setContext(Qt::WindowShortcut);
    connect(help, &QShortcut::activated, this, [this] { emit helpRequested(objectName()); });

    // The pages are loaded below, once the defaults are in.
    {
        const QSignalBlocker blocker(ui->stackedWidget);
        ui->listWidget->setCurrentRow(0);
    }

    writeDefaults(0);
    loadPage(PageGeneral);
    loadPage(PageContents);
}

OptionsDialog::~OptionsDialog()
{
    delete ui;
}

int OptionsDialog::pageForRow(int row)
{
    return row >= 0 && row <= 5 ? 1 << row : 0;
}

int OptionsDialog::rowForPage(int page)
{
    for (int row = 0; row <= 5; ++row) {
        if (page == 1 << row)
            return row;
    }
    return 0;
}

QStringList OptionsDialog::encodingNames() const
{
    QStringList names;
    for (int i = 0; i < ui->comboEncoding->count(); ++i) {
        const QString text = ui->comboEncoding->itemText(i);
        names << (text.isEmpty() ? QStringLiteral("----------") : text);
    }
    return names;
}

QString OptionsDialog::encodingName(int mib) const
{
    for (int i = 0; i < ui->comboEncoding->count(); ++i) {
        const QVariant data = ui->comboEncoding->itemData(i);
        if (data.isValid() && data.toInt() == mib)
            return ui->comboEncoding->itemText(i);
    }
    return QString();
}

int OptionsDialog::encodingMib(const QString &name) const
{
    for (int i = 0; i < ui->comboEncoding->count(); ++i) {
        if (ui->comboEncoding->itemText(i) == name)
            return ui->comboEncoding->itemData(i).toInt();
    }
    return 0;
}

void OptionsDialog::writeDefaults(int pages)
{
    for (const SettingDefault &setting : settingDefaults()) {
        if ((setting.page & pages) || !settings->contains(setting.key))
            settings->setValue(setting.key, setting.value);
    }
    settings->sync();
}

void OptionsDialog::loadPage(int pages)
{
    if (pages & PageGeneral) {
        ui->leLibraryFolder->setText(QDir::toNativeSeparators(settings->value("rezave/libraryPath").toString()));
        ui->comboNastranVersion->setCurrentText(settings->value("rezave/nastranVersion").toString());
        if (storeShownLibrary() && !resetting)
            emit nastranVersionChanged(ui->comboNastranVersion->currentText());
        ui->leDefaultFileFilter->setText(settings->value("rezave/fileFilterModel").toStringList().join(' '));
        ui->leResultFileFilter->setText(settings->value("rezave/fileFilterResult").toStringList().join(' '));
        ui->sbRecentFileCount->setValue(settings->value("rezave/recentFileCount").toInt());
        ui->leTagStr->setText(settings->value("rezave/tagStr").toString());
        ui->comboTheme->setCurrentIndex(settings->value("rezave/theme").toInt());
        ui->cbCheckUpdate->setChecked(settings->value("rezave/checkUpdate").toBool());
    }
    if (pages & PageFile) {
        ui->comboSaveMode->setCurrentIndex(settings->value("file/saveMode").toInt());
        ui->comboEolStr->setCurrentIndex(settings->value("file/lineEndings").toInt());
        const int mib = settings->value("file/encoding").toInt();
        int index = -1;
        for (int wanted : {mib, 106}) {
            for (int i = 0; i < ui->comboEncoding->count() && index < 0; ++i) {
                const QVariant data = ui->comboEncoding->itemData(i);
                if (data.isValid() && data.toInt() == wanted)
                    index = i;
            }
        }
        ui->comboEncoding->setCurrentIndex(index);
        ui->comboUnicodeBom->setCurrentIndex(settings->value("file/unicodeBom").toInt());
        ui->cbCleanWhitespace->setChecked(settings->value("file/cleanWhitespace").toBool());
        ui->cbEnsureNewlineAtEnd->setChecked(settings->value("file/ensureNewlineAtEnd").toBool());
    }
    if (pages & PageEditor)
        ui->comboTabBehavior->setCurrentIndex(settings->value("editor/tabBehavior").toInt());
    if (pages & PageView) {
        ui->comboDefaultSyntaxHighlight->setCurrentIndex(settings->value("view/syntaxHighlightDefault").toInt());
        ui->comboDefaultLineNumbers->setCurrentIndex(settings->value("view/lineNumbersDefault").toInt());
        ui->comboDefaultGridLines->setCurrentIndex(settings->value("view/gridLinesDefault").toInt());
        ui->comboDefaultFormatMarks->setCurrentIndex(settings->value("view/formatMarksDefault").toInt());
        ui->comboDefaultCurrentLineHighlight->setCurrentIndex(
            settings->value("view/currentLineHighlightDefault").toInt());
        ui->comboDefaultLineWrap->setCurrentIndex(settings->value("view/lineWrapDefault").toInt());
        ui->tbCurrentLineShadingColor->setStyleSheet(
            colorStyleSheet(settings->value("view/currentLineShading").value<QColor>()));
    }
    if (pages & PageSearch) {
        ui->tbFindColor->setStyleSheet(colorStyleSheet(settings->value("search/findColor").value<QColor>()));
        ui->tbReplaceColor->setStyleSheet(colorStyleSheet(settings->value("search/replaceColor").value<QColor>()));
        ui->sbSearchHistoryCount->setValue(settings->value("search/historyCount").toInt());
        ui->comboPersistSearchOptions->setCurrentIndex(settings->value("search/persistOptions").toInt());
        ui->sbSearchMaxLength->setValue(settings->value("search/maxLength").toInt());
        ui->sbSearchResultsBuffer->setValue(settings->value("search/resultsBuffer").toInt());
    }
    if (pages & PageContents) {
        profilesLoading = true;
        const QVariantList rows = settings->value("contents/profiles").toList();
        profilesModel->setRowCount(rows.size());
        for (int row = 0; row < rows.size(); ++row) {
            QStringList fields = rows.at(row).toStringList();
            while (fields.size() < 3)
                fields << QString();
            profilesModel->setItem(row, 0, new QStandardItem(fields.at(0)));
            profilesModel->setItem(row, 1, new QStandardItem(QDir::toNativeSeparators(fields.at(1))));
            profilesModel->setItem(row, 2, new QStandardItem(fields.at(2)));
        }
        ui->tableProfiles->tableView()->resizeRowsToContents();
        profilesLoading = false;
    }
}

void OptionsDialog::showOnPage(OptionsDialog::OptionPage page)
{
    show();
    ui->listWidget->setCurrentRow(rowForPage(page));
}

void OptionsDialog::contentProfilesChanged()
{
    if (profilesLoading)
        return;
    QVariantList rows;
    for (int row = 0; row < profilesModel->rowCount(); ++row) {
        const QString name = profilesModel->index(row, 0).data().toString();
        const QString path = profilesModel->index(row, 1).data().toString();
        if (name.isEmpty() || path.isEmpty())
            continue;
        rows << QStringList {name, QDir::fromNativeSeparators(path), profilesModel->index(row, 2).data().toString()};
    }
    store("contents/profiles", rows);
}

void OptionsDialog::keyPressEvent(QKeyEvent *event)
{
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    QWidget *focus = focusWidget();
    if (enter && (qobject_cast<QLineEdit *>(focus) || qobject_cast<QSpinBox *>(focus))) {
        focusNextChild();
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void OptionsDialog::on_listWidget_currentRowChanged(int row)
{
    if (row >= 0)
        ui->stackedWidget->setCurrentIndex(row);
}

void OptionsDialog::on_stackedWidget_currentChanged(int index)
{
    loadPage(pageForRow(index));
}

void OptionsDialog::on_pbReset_clicked()
{
    const QString page = ui->listWidget->currentItem() ? ui->listWidget->currentItem()->text() : QString();
    QMessageBox box(QMessageBox::Question, QString(),
                    tr("OK to reset settings to default?\nChoose to reset only the current page of options "
                       "('%1'),\nor reset ALL option pages.")
                        .arg(page),
                    QMessageBox::NoButton, nullptr);
    QPushButton *current = box.addButton(tr("Reset Current Page"), QMessageBox::ResetRole);
    QPushButton *all = box.addButton(tr("Reset ALL Options"), QMessageBox::ResetRole);
    box.setDefaultButton(box.addButton(QMessageBox::Cancel));
    box.exec();
    if (box.clickedButton() == current)
        resetPages(pageForRow(ui->stackedWidget->currentIndex()));
    else if (box.clickedButton() == all)
        resetPages(AllPages);
}

void OptionsDialog::resetPages(int pages)
{
    QHash<QString, QVariant> before;
    const QVector<SettingDefault> defaults = settingDefaults();
    for (const SettingDefault &setting : defaults) {
        if (setting.page & pages)
            before.insert(setting.key, typedValue(setting.key, setting.value));
    }

    writeDefaults(pages);

    // Every reset page follows at once; the combo boxes write back but leave the signals to us.
    resetting = true;
    if (pages & PageGeneral) {
        CardLibrary::rescanFolder();
        fillLibraryNames();
    }
    loadPage(pages);
    resetting = false;

    auto changed = [&](const QStringList &keys) {
        for (const SettingDefault &setting : defaults) {
            if (keys.contains(setting.key) && before.contains(setting.key)
                && before.value(setting.key) != typedValue(setting.key, setting.value))
                return true;
        }
        return false;
    };
    if (pages & PageGeneral)
        emit nastranVersionChanged(ui->comboNastranVersion->currentText());
    if (changed({"editor/tabBehavior"}))
        emit tabBehaviorChanged(settings->value("editor/tabBehavior").toInt() != 0);
    if (changed(viewDefaultKeys))
        emit viewingDefaultsChanged();
    if (changed({"view/currentLineShading"}))
        emit currentLineShadingChanged();
    if (changed(searchOptionKeys))
        emit searchOptionsChanged();
}

void OptionsDialog::on_pbResetState_clicked()
{
    const int answer = QMessageBox::question(
        this, boxTitle(),
        tr("OK to reset all window sizes & positions to default?\nNote: Restart application to see changes."),
        QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Cancel);
    if (answer != QMessageBox::Ok)
        return;
    for (const char *key : {"mainWindowGeometry", "mainWindowState", "helpWindowGeometry", "helpWindowState"})
        settings->remove(QString::fromLatin1(key));
    store("mainWindowReset", true);
}

void OptionsDialog::on_leLibraryFolder_textChanged(const QString &text)
{
    const QString folder = QDir(QCoreApplication::applicationDirPath()).absoluteFilePath(text);
    QPalette shown = palette();
    if (!QFileInfo(folder).isDir())
        shown.setBrush(QPalette::All, QPalette::Text, QBrush(Qt::red));
    ui->leLibraryFolder->setPalette(shown);
}

void OptionsDialog::on_leLibraryFolder_editingFinished()
{
    const QString folder = QDir::fromNativeSeparators(ui->leLibraryFolder->text());
    if (folder == settings->value("rezave/libraryPath").toString())
        return;
    store("rezave/libraryPath", folder);
    CardLibrary::rescanFolder();

    const QString remembered = ui->comboNastranVersion->currentText();
    fillLibraryNames();
    ui->comboNastranVersion->setCurrentText(remembered);
    storeShownLibrary();
    emit nastranVersionChanged(ui->comboNastranVersion->currentText());
}

void OptionsDialog::on_comboNastranVersion_currentIndexChanged(int index)
{
    if (index < 0)
        return;
    const QString version = ui->comboNastranVersion->itemText(index);
    store("rezave/nastranVersion", version);
    if (!resetting)
        emit nastranVersionChanged(version);
}

void OptionsDialog::on_leDefaultFileFilter_editingFinished()
{
    storeFileFilter("rezave/fileFilterModel", ui->leDefaultFileFilter->text());
}

void OptionsDialog::on_leResultFileFilter_editingFinished()
{
    storeFileFilter("rezave/fileFilterResult", ui->leResultFileFilter->text());
}

void OptionsDialog::on_sbRecentFileCount_editingFinished()
{
    store("rezave/recentFileCount", ui->sbRecentFileCount->value());
}

void OptionsDialog::on_leTagStr_editingFinished()
{
    store("rezave/tagStr", ui->leTagStr->text());
}

void OptionsDialog::on_comboTheme_activated(int index)
{
    const int stored = settings->value("rezave/theme", 0).toInt();
    if (stored == index)
        return;
    store("rezave/theme", index);

    if ((stored <= 2) != (index <= 2)) {
        const int answer = QMessageBox::question(
            this, boxTitle(),
            tr("You are changing the theme darkness.\nDo you want to reset highlight colors to suitable defaults?"),
            QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes);
        if (answer == QMessageBox::Yes) {
            const bool dark = index > 2;
            settings->setValue("view/currentLineShading", dark ? QColor(darkShading) : QColor(Qt::yellow).lighter(160));
            settings->setValue("search/findColor", dark ? QColor(darkFind) : QColor(Qt::green).lighter(180));
            store("search/replaceColor", dark ? QColor(darkReplace) : QColor(Qt::red).lighter(180));
        }
    }
    QMessageBox::information(this, boxTitle(), tr("Please restart the application to see the theme change."),
                             QMessageBox::Ok);
}

void OptionsDialog::on_cbCheckUpdate_clicked(bool checked)
{
    store("rezave/checkUpdate", checked);
}

void OptionsDialog::on_comboSaveMode_currentIndexChanged(int index)
{
    store("file/saveMode", index);
}

void OptionsDialog::on_comboEolStr_currentIndexChanged(int index)
{
    store("file/lineEndings", index);
}

void OptionsDialog::on_comboEncoding_currentIndexChanged(int index)
{
    store("file/encoding", ui->comboEncoding->itemData(index).toInt());
}

void OptionsDialog::on_comboUnicodeBom_currentIndexChanged(int index)
{
    store("file/unicodeBom", index);
}

void OptionsDialog::on_cbCleanWhitespace_clicked(bool checked)
{
    store("file/cleanWhitespace", checked);
}

void OptionsDialog::on_cbEnsureNewlineAtEnd_clicked(bool checked)
{
    store("file/ensureNewlineAtEnd", checked);
}

void OptionsDialog::on_comboTabBehavior_currentIndexChanged(int index)
{
    store("editor/tabBehavior", index);
    if (!resetting)
        emit tabBehaviorChanged(index != 0);
}

void OptionsDialog::on_comboDefaultLineWrap_currentIndexChanged(int index)
{
    storeViewDefault("view/lineWrapDefault", index);
}

void OptionsDialog::on_comboDefaultFormatMarks_currentIndexChanged(int index)
{
    storeViewDefault("view/formatMarksDefault", index);
}

void OptionsDialog::on_comboDefaultLineNumbers_currentIndexChanged(int index)
{
    storeViewDefault("view/lineNumbersDefault", index);
}

void OptionsDialog::on_comboDefaultCurrentLineHighlight_currentIndexChanged(int index)
{
    storeViewDefault("view/currentLineHighlightDefault", index);
}

void OptionsDialog::on_comboDefaultGridLines_currentIndexChanged(int index)
{
    storeViewDefault("view/gridLinesDefault", index);
}

void OptionsDialog::on_comboDefaultSyntaxHighlight_currentIndexChanged(int index)
{
    storeViewDefault("view/syntaxHighlightDefault", index);
}

void OptionsDialog::on_tbCurrentLineShadingColor_clicked()
{
    if (chooseColor(ui->tbCurrentLineShadingColor, "view/currentLineShading"))
        emit currentLineShadingChanged();
}

void OptionsDialog::on_tbFindColor_clicked()
{
    if (chooseColor(ui->tbFindColor, "search/findColor"))
        emit searchOptionsChanged();
}

void OptionsDialog::on_tbReplaceColor_clicked()
{
    if (chooseColor(ui->tbReplaceColor, "search/replaceColor"))
        emit searchOptionsChanged();
}

void OptionsDialog::on_sbSearchHistoryCount_editingFinished()
{
    if (settings->value("search/historyCount").toInt() == ui->sbSearchHistoryCount->value())
        return;
    store("search/historyCount", ui->sbSearchHistoryCount->value());
    emit searchOptionsChanged();
}

void OptionsDialog::on_tbResetHistories_clicked()
{
    const int answer = QMessageBox::question(this, windowTitle(), tr("OK to remove all search history?"),
                                             QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Cancel);
    if (answer != QMessageBox::Ok)
        return;
    settings->remove("search/history");
    settings->sync();
    emit searchHistoryCleared();
}

void OptionsDialog::on_tbResetFavorites_clicked()
{
    const int answer = QMessageBox::question(this, windowTitle(), tr("OK to remove all search favorites?"),
                                             QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Cancel);
    if (answer != QMessageBox::Ok)
        return;
    settings->remove("search/favorites");
    settings->sync();
    emit searchFavoritesCleared();
}

void OptionsDialog::on_comboPersistSearchOptions_currentIndexChanged(int index)
{
    store("search/persistOptions", index);
}

void OptionsDialog::on_sbSearchMaxLength_editingFinished()
{
    if (settings->value("search/maxLength").toInt() == ui->sbSearchMaxLength->value())
        return;
    store("search/maxLength", ui->sbSearchMaxLength->value());
    emit searchOptionsChanged();
}

void OptionsDialog::on_sbSearchResultsBuffer_editingFinished()
{
    if (settings->value("search/resultsBuffer").toInt() == ui->sbSearchResultsBuffer->value())
        return;
    store("search/resultsBuffer", ui->sbSearchResultsBuffer->value());
    emit searchOptionsChanged();
}

void OptionsDialog::fillEncodings()
{
    QComboBox *combo = ui->comboEncoding;
    const QSignalBlocker blocker(combo);
    QList<int> mibs = QTextCodec::availableMibs();
    auto add = [&](int mib, const QString &format) {
        if (QTextCodec *codec = QTextCodec::codecForMib(mib)) {
            const QString name = QString::fromLatin1(codec->name());
            combo->addItem(format.isEmpty() ? name : format.arg(name), codec->mibEnum());
        }
        mibs.removeAll(mib);
    };
    add(4, tr("ASCII/Latin-1 [%1]"));
    add(106, tr("%1 (default)"));
    for (int mib : {1013, 1014, 1018, 1019})
        add(mib, QString());
    mibs.removeAll(1015);
    mibs.removeAll(1017);
    combo->insertSeparator(combo->count());
    QTextCodec *local = QTextCodec::codecForLocale();
    combo->addItem(tr("Local [%1]").arg(QString::fromLatin1(local->name())), local->mibEnum());
    mibs.removeAll(local->mibEnum());
    combo->insertSeparator(combo->count());
    std::sort(mibs.begin(), mibs.end());
    for (int mib : qAsConst(mibs))
        add(mib, QString());
}

void OptionsDialog::fillLibraryNames()
{
    const QSignalBlocker blocker(ui->comboNastranVersion);
    ui->comboNastranVersion->clear();
    ui->comboNastranVersion->addItems(CardLibrary::libraryNames());
}

bool OptionsDialog::storeShownLibrary()
{
    // The key names the library the receivers load, so it follows what the list shows.
    if (ui->comboNastranVersion->count() == 0)
        return false;
    const QString shown = ui->comboNastranVersion->currentText();
    if (shown == settings->value("rezave/nastranVersion").toString())
        return false;
    store("rezave/nastranVersion", shown);
    return true;
}

void OptionsDialog::storeFileFilter(const QString &key, const QString &text)
{
    QString patterns = text;
    const QRegularExpressionMatch inParentheses = QRegularExpression(QStringLiteral("\\((.+)\\)")).match(text);
    if (inParentheses.hasMatch())
        patterns = inParentheses.captured(1);
    store(key, patterns.split(QRegularExpression(QStringLiteral("[ ,;]")), Qt::SkipEmptyParts));
}

void OptionsDialog::storeViewDefault(const QString &key, int index)
{
    store(key, index);
    if (!resetting)
        emit viewingDefaultsChanged();
}

bool OptionsDialog::chooseColor(QToolButton *button, const QString &key)
{
    const QColor color = QColorDialog::getColor(button->palette().color(QPalette::Window), this, QString());
    if (!color.isValid())
        return false;
    button->setStyleSheet(colorStyleSheet(color));
    store(key, color);
    return true;
}

QVariant OptionsDialog::typedValue(const QString &key, const QVariant &prototype) const
{
    const QVariant value = settings->value(key);
    switch (prototype.userType()) {
    case QMetaType::Int:
        return value.toInt();
    case QMetaType::Bool:
        return value.toBool();
    case QMetaType::QStringList:
        return value.toStringList();
    case QMetaType::QColor:
        return value.value<QColor>();
    case QMetaType::QVariantList: {
        QVariantList rows;
        for (const QVariant &row : value.toList())
            rows << QVariant(row.toStringList());
        return rows;
    }
    default:
        return value.toString();
    }
}

void OptionsDialog::store(const QString &key, const QVariant &value)
{
    // Other components read the file through their own short-lived settings objects.
    settings->setValue(key, value);
    settings->sync();
}
