#pragma once
// The version block of a program file. Programs built here carry one (the object
// library `versionblock`, texts from the project version); TIFileInfo reads it from
// the section that holds it in such a program (found through the ELF section
// headers), and finds it in any other file by scanning the file's bytes for the
// block's marker. A file without a block, or a missing file, gives "No file info."
// in every text field.
#include <QDateTime>
#include <QString>

class TIFileInfo {
public:
    explicit TIFileInfo(const QString& AFileName);

    QString FsFileName;
    QString FsCompanyName;
    QString FsFileDescription;
    QString FsFileVersion;
    QString FsInternalName;
    QString FsLegalCopyright;
    QString FsLegalTrademarks;
    QString FsOriginalFilename;
    QString FsProductName;
    QString FsProductVersion;
    QString FsComments;

    QString aiCompanyName() const { return FsCompanyName; }
    QString aiFileDescription() const { return FsFileDescription; }
    QString aiFileVersion() const { return FsFileVersion; }
    QString aiInternalName() const { return FsInternalName; }
    QString aiLegalCopyright() const { return FsLegalCopyright; }
    QString aiLegalTrademarks() const { return FsLegalTrademarks; }
    QString aiOriginalFilename() const { return FsOriginalFilename; }
    QString aiProductName() const { return FsProductName; }
    QString aiProductVersion() const { return FsProductVersion; }
    QString aiComments() const { return FsComments; }

    // "major.minor" of the file version, minor at least two digits ("6.1.0.12" ->
    // "6.01"); "" when either part is missing.
    QString aiVersion() const { return versionOf(FsFileVersion, FsProductVersion); }
    QString aiRelease() const { return releaseOf(FsFileVersion, FsProductVersion); }  // third part
    QString aiBuild() const { return buildOf(FsFileVersion, FsProductVersion); }      // fourth part
    // The file's last modification in local time (invalid for a missing file) and
    // its date and time in the short formats of the locale.
    QDateTime aiFileDate() const;
    QString aiFileDateString() const;
    QString aiFileTimeString() const;

    // The rules of aiVersion, aiRelease and aiBuild over the version texts: the
    // file version split at points; when the product version is "No file info."
    // each part is "No file info." (so the version is that text twice, joined by a
    // point).
    static QString versionOf(const QString& fileVersion, const QString& productVersion);
    static QString releaseOf(const QString& fileVersion, const QString& productVersion);
    static QString buildOf(const QString& fileVersion, const QString& productVersion);

    static inline const QString noFileInfo = QStringLiteral("No file info.");
};
