/*
 * Stores a library folder and version in the settings, then rescans once the settings object is
 * gone.
 */
#include "shippedlibrary.h"

#include "core/card/cardlibrary.h"
#include "core/settings/dsettings.h"

void selectShippedLibrary()
{
    {
        DSettings settings;
        settings.setValue("rezave/libraryPath", "./libraries");
        settings.setValue("rezave/nastranVersion", "NX Nastran 10");
    }
    CardLibrary::rescanFolder();
}
