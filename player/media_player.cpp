// MediaPlayer has no code of its own; this file gives its signals a home.
#include "player/media_player.h"
