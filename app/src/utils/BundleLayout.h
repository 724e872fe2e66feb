#pragma once

#include <QString>

// The install folder is one relocatable tree, and the update client replaces
// it as a whole:
//   <root>/bin/Leafwright                  the program (and files beside it)
//   <root>/lib/                            libfolica and friends
//   <root>/libexec/VarnelUpdateHelper      the update helper
//   <root>/share/leafwright/               models, profiles, translations, sounds
// The root is the folder above the running executable's folder. This class is
// the only place that spells these paths.
class BundleLayout {
public:
    static QString root();
    // The root's own name and the folder that holds it.
    static QString rootName();
    static QString parentPath();

    static QString binPath();
    static QString executablePath();
    static QString libPath();
    static QString libexecPath();
    static QString helperPath();
    static QString dataPath();

    // SHA-256 of the release archive this installation came from, written
    // beside the executable at install time.
    static QString updateBaselineFile();

    // Points every path at another install folder; an empty text returns to
    // the running executable's. Only tests call this.
    static void setRootForTesting(const QString& root);
};
