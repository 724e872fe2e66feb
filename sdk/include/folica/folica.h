#ifndef FOLICA_H
#define FOLICA_H

/* The whole flat interface of the folica library, one header per family. */

#include "folica/folica_core.h"
#include "folica/folica_image.h"
#include "folica/folica_detect.h"
#include "folica/folica_imaging.h"
#include "folica/folica_effects.h"
#include "folica/folica_book.h"
#include "folica/folica_bookscan.h"
#include "folica/folica_barcode.h"
#include "folica/folica_save.h"
#include "folica/folica_ocr.h"
#include "folica/folica_device.h"
#include "folica/folica_property.h"
#include "folica/folica_audio.h"
#include "folica/folica_record.h"

#endif
