// The resets of every module, in the order the program sets the modules up. The
// records in the image table are their owner's to release first: the row store
// they point into is closed here.
#include "app/reset.h"

#include "app/config.h"
#include "app/endnotes.h"
#include "app/layers.h"
#include "app/video.h"
#include "base/ending.h"
#include "base/errors.h"
#include "base/log.h"
#include "base/settings.h"
#include "commands/adjust.h"
#include "commands/openclose.h"
#include "commands/overview.h"
#include "commands/save.h"
#include "effects/glass.h"
#include "effects/magnify.h"
#include "effects/pieces.h"
#include "effects/tiles.h"
#include "platform/devices/devices.h"
#include "platform/kernel/graphics.h"
#include "platform/platform.h"
#include "screens/picker.h"
#include "store/emsaccess.h"
#include "store/filelist.h"
#include "store/images.h"
#include "store/names.h"
#include "store/rowstore.h"
#include "ui/dialog.h"
#include "ui/input.h"
#include "view/colour.h"
#include "view/loader.h"
#include "view/playback.h"
#include "view/view.h"

void ResetAllState()
{
    ResetPlatform();
    ResetSettings();
    ResetErrors();
    ResetLog();
    ResetEnding();
    ResetFileList();
    ResetNameOptions();
    ResetConfig();
    runInterrupted = false;
    ResetGraphics();
    ResetScreen();
    ResetVideo();
    ResetInput();
    ResetPlayback();
    ResetLoader();                          // a load in progress holds row-store buffers
    CloseBuf();
    ResetEmsAccess();
    ResetEmm(-1);
    ResetImageTable();
    ResetColourState();
    ResetView();
    ResetDialog();
    ResetOpenClose();
    ResetAdjustment();
    ResetSave();
    ResetOverview();
    greyMode = false;                       // kept from image to image, so not reset above
    ResetPieces();
    ResetTiles();
    ResetMagnify();
    ResetGlass();
    ResetPicker();
    ConnectLayers();
}
