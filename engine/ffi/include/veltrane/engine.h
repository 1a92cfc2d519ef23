/* The whole C interface of the engine. */
#ifndef VELTRANE_ENGINE_H
#define VELTRANE_ENGINE_H

#include "veltrane/boundary.h"
#include "veltrane/events.h"
#include "veltrane/bars.h"
#include "veltrane/state.h"
#include "veltrane/overlay.h"
#include "veltrane/chart_v2.h"
#include "veltrane/footprint_v2.h"
#include "veltrane/tpo_v2.h"
#include "veltrane/options_chain_v2.h"
#include "veltrane/time_sales_v2.h"
#include "veltrane/account_v2.h"
#include "veltrane/scanner_v2.h"
#include "veltrane/orders_v2.h"
#include "veltrane/alerts_v2.h"
#include "veltrane/fix.h"
#include "veltrane/orders.h"
#include "veltrane/greeks.h"
#include "veltrane/json_cursor.h"
#include "veltrane/brokers.h"

#endif
