#ifndef FOLICA_H
#define FOLICA_H

/* The whole flat interface of the folica library, one header per family. */

#include "folica/folica_core.h"
#include "folica/folica_image.h"
#include "folica/folica_detect.h"
#include "folica/folica_audio.h"
#include "folica/folica_record.h"

#endif
