// The US economic series the stand-in serves, each with the level, swing, unit and cadence it
// really has. A series shown both on its own panel and in a table or card keeps one shape,
// so the two show the same print.
#pragma once

#include "SeriesDocument.h"

namespace veltrane::standin::usmacro {

// Labour.
inline constexpr SeriesShape kPayrolls{"/api/panels/nonfarm-payrolls", 175, 85, 0, Cadence::Monthly, "K", "",
                                       "BLS · monthly change"};
// The "us/" path is in neither path list of UsMacroReplies.cpp, so this shape shows there only as
// a labour table row. Its level sits 25K under the nonfarm 175K, the remainder being government
// jobs; keep it below when changing either.
inline constexpr SeriesShape kPrivatePayrolls{"us/private-payrolls", 150, 75, 0, Cadence::Monthly, "K", "",
                                              "BLS · monthly change"};
// The arguments are positional, so the flag has to be written out before the number that follows
// it can be given.
inline constexpr SeriesShape kUnemployment{"/api/panels/unemployment-rate", 4.1, 0.3, 1, Cadence::Monthly, "%", "",
                                           "BLS · monthly", false, 2.5};
// U-6 counts all the unemployed plus others, so it has to stay above the unemployment rate. One
// swing down gives 7.1, still clear of 4.4, which is one swing up from 4.1.
inline constexpr SeriesShape kUnderemployment{"/api/panels/underemployment", 7.6, 0.5, 1, Cadence::Monthly, "%", "",
                                              "BLS · monthly", false, 5.0};
inline constexpr SeriesShape kParticipation{"/api/panels/participation-rate", 62.6, 0.3, 1, Cadence::Monthly, "%",
                                            "", "BLS · monthly"};
// Tied by definition to two other series: participation times the employed share, 62.6 × (1 −
// 0.041), is about 60.0, close to the 60.2 here. Nothing computes it, so move the three levels
// together.
inline constexpr SeriesShape kEmploymentRatio{"us/employment-population", 60.2, 0.3, 1, Cadence::Monthly, "%", "",
                                              "BLS · monthly"};
// The unit follows the figure and the "$" goes before it, as in $35.10/hr.
inline constexpr SeriesShape kHourlyEarnings{"/api/panels/hourly-earnings", 35.1, 0.5, 2, Cadence::Monthly, "/hr", "$",
                                             "BLS · monthly"};
inline constexpr SeriesShape kWeeklyHours{"/api/panels/weekly-hours", 34.3, 0.15, 1, Cadence::Monthly, "hrs", "",
                                          "BLS · monthly"};
// A count of jobs, 2.85 million at this level, whereas the payroll shapes above are monthly
// changes in the same unit.
inline constexpr SeriesShape kTempEmployment{"/api/panels/temp-employment", 2850, 60, 0, Cadence::Monthly, "K", "",
                                             "BLS · monthly", true, 0.0};
// The JOLTS figures are in thousands, so 7900 is 7.9 million openings. Openings are a stock at a
// point in time, while hires, quits and layoffs are flows over the month.
inline constexpr SeriesShape kJobOpenings{"us/jolts-openings", 7900, 550, 0, Cadence::Monthly, "K", "",
                                          "BLS JOLTS · monthly", true, 0.0};
inline constexpr SeriesShape kHires{"us/jolts-hires", 5550, 220, 0, Cadence::Monthly, "K", "", "BLS JOLTS · monthly",
                                    true, 0.0};
// Quits and layoffs together come to 3350 + 1650 = 5000, a little under the 5550 hires, which fits
// a labour market that is still adding jobs.
inline constexpr SeriesShape kQuits{"us/jolts-quits", 3350, 200, 0, Cadence::Monthly, "K", "", "BLS JOLTS · monthly",
                                    true, 0.0};
// The flag is false here and true for the other three JOLTS shapes, so take care when copying a
// neighbouring line.
inline constexpr SeriesShape kLayoffs{"us/jolts-layoffs", 1650, 120, 0, Cadence::Monthly, "K", "",
                                      "BLS JOLTS · monthly", false, 0.0};
// Claims in thousands; the claims card sends persons.
inline constexpr SeriesShape kInitialClaims{"us/initial-claims", 228, 14, 0, Cadence::Weekly, "K", "",
                                            "DOL · weekly", false, 150};
// People still drawing benefits, against new filings in kInitialClaims: 1.85 million beside 228
// thousand. Both stay in thousands so that the labour table can show them with one unit.
inline constexpr SeriesShape kContinuingClaims{"us/continuing-claims", 1850, 60, 0, Cadence::Weekly, "K", "",
                                               "DOL · weekly", false, 1000};

// Prices, as year-over-year rates.
inline constexpr SeriesShape kCpi{"us/cpi-yoy", 3.2, 0.6, 1, Cadence::Monthly, "%", "", "BLS · monthly, YoY", false};
// Core sits above the headline 3.2 because the food (2.3) and energy (1.2) it leaves out are both
// rising more slowly. Moving one of these levels alone can break that relation.
inline constexpr SeriesShape kCoreCpi{"us/core-cpi-yoy", 3.5, 0.4, 1, Cadence::Monthly, "%", "", "BLS · monthly, YoY",
                                      false};
inline constexpr SeriesShape kFoodCpi{"/api/panels/food-cpi", 2.3, 0.7, 1, Cadence::Monthly, "%", "",
                                      "BLS · monthly, YoY", false};
// Lower than the 2.3 for all food, which implies that food away from home is rising faster.
inline constexpr SeriesShape kFoodAtHomeCpi{"us/food-at-home-yoy", 1.4, 0.9, 1, Cadence::Monthly, "%", "",
                                            "BLS · monthly, YoY", false};
// The swing is larger than the level, so the rate can turn negative: one swing down is 1.2 − 4.5 =
// −3.3. No number follows the flag.
inline constexpr SeriesShape kEnergyCpi{"/api/panels/energy-cpi", 1.2, 4.5, 1, Cadence::Monthly, "%", "",
                                        "BLS · monthly, YoY", false};
// Gasoline is part of energy and more volatile, hence the wider swing: −7.5 to 8.5 for one swing
// either way.
inline constexpr SeriesShape kGasolineCpi{"us/gasoline-cpi-yoy", 0.5, 8.0, 1, Cadence::Monthly, "%", "",
                                          "BLS · monthly, YoY", false};
// The level itself is negative, meaning that prices are falling over the year; used cars below are
// the same.
inline constexpr SeriesShape kNewVehiclesCpi{"us/new-vehicles-yoy", -0.4, 1.1, 1, Cadence::Monthly, "%", "",
                                             "BLS · monthly, YoY", false};
inline constexpr SeriesShape kUsedCarsCpi{"us/used-cars-yoy", -2.5, 3.5, 1, Cadence::Monthly, "%", "",
                                          "BLS · monthly, YoY", false};
inline constexpr SeriesShape kApparelCpi{"us/apparel-yoy", 0.9, 0.8, 1, Cadence::Monthly, "%", "",
                                         "BLS · monthly, YoY", false};
inline constexpr SeriesShape kShelterCpi{"/api/panels/shelter-cpi", 5.3, 0.6, 1, Cadence::Monthly, "%", "",
                                         "BLS · monthly, YoY", false};
// Rent and owners' equivalent rent both run above the 5.3 for shelter, which leaves its smaller
// components, such as lodging, to pull the total down.
inline constexpr SeriesShape kRentCpi{"us/rent-yoy", 5.4, 0.6, 1, Cadence::Monthly, "%", "", "BLS · monthly, YoY",
                                      false};
inline constexpr SeriesShape kOerCpi{"us/oer-yoy", 5.7, 0.5, 1, Cadence::Monthly, "%", "", "BLS · monthly, YoY",
                                     false};
inline constexpr SeriesShape kMedicalCpi{"us/medical-services-yoy", 3.1, 0.6, 1, Cadence::Monthly, "%", "",
                                         "BLS · monthly, YoY", false};
inline constexpr SeriesShape kTransportCpi{"us/transport-services-yoy", 8.5, 1.8, 1, Cadence::Monthly, "%", "",
                                           "BLS · monthly, YoY", false};
inline constexpr SeriesShape kSupercoreCpi{"/api/panels/supercore-cpi", 4.4, 0.5, 1, Cadence::Monthly, "%", "",
                                           "BLS · monthly, YoY", false};
// Has its own panel but no row in the inflation table, which holds consumer prices only.
inline constexpr SeriesShape kPpiFinalDemand{"/api/panels/ppi-final-demand", 2.1, 0.9, 1, Cadence::Monthly, "%", "",
                                             "BLS · monthly, YoY", false};
// The PCE pair keeps the order of the CPI pair, with core (2.8) above headline (2.6), and both sit
// below their CPI counterparts. Neither is a row in the tables of UsMacroReplies.cpp.
inline constexpr SeriesShape kPce{"us/pce-yoy", 2.6, 0.5, 1, Cadence::Monthly, "%", "", "BEA · monthly, YoY", false};
inline constexpr SeriesShape kCorePce{"us/core-pce-yoy", 2.8, 0.3, 1, Cadence::Monthly, "%", "", "BEA · monthly, YoY",
                                      false};

// Consumer and income, dollar amounts at annual rates unless the name says otherwise.
inline constexpr SeriesShape kConsumerSpending{"/api/panels/consumer-spending", 19650, 220, 1, Cadence::Monthly, "B",
                                               "$", "BEA · monthly, SAAR"};
// A growth rate with its own shape; it is not worked out from kConsumerSpending, so changing that
// level leaves this one alone.
inline constexpr SeriesShape kRealPce{"us/real-pce-yoy", 2.4, 0.6, 1, Cadence::Monthly, "%", "", "BEA · monthly, YoY"};
// In chained 2017 dollars, while kConsumerSpending is in current dollars. The two cannot be
// subtracted: 17150 − 19650 is negative, although the saving rate below is 3.9%.
inline constexpr SeriesShape kDisposableIncome{"/api/panels/disposable-income", 17150, 140, 1, Cadence::Monthly, "B",
                                               "$", "BEA · monthly, chained 2017 $"};
inline constexpr SeriesShape kSavingRate{"/api/panels/saving-rate", 3.9, 0.7, 1, Cadence::Monthly, "%", "",
                                         "BEA · monthly", true, 0.5};
// The label has no SAAR, so 705 is one month of sales, roughly 8.5 trillion dollars over twelve.
inline constexpr SeriesShape kRetailSales{"us/retail-sales", 705, 9, 1, Cadence::Monthly, "B", "$", "Census · monthly"};
// The yearly and monthly changes are shapes of their own, not computed from kRetailSales. Twelve
// months at 0.3% compound to about 3.7%, near the 2.8% here but not equal to it.
inline constexpr SeriesShape kRetailYoy{"us/retail-sales-yoy", 2.8, 1.3, 1, Cadence::Monthly, "%", "",
                                        "Census · monthly, YoY"};
inline constexpr SeriesShape kRetailMom{"us/retail-sales-mom", 0.3, 0.5, 1, Cadence::Monthly, "%", "",
                                        "Census · monthly"};
// The two trailing numbers lie well outside one swing either way: 64 to 77 falls inside 45 to 105.
inline constexpr SeriesShape kConsumerSentiment{"/api/panels/consumer-sentiment", 70.5, 6.5, 1, Cadence::Monthly, "",
                                                "", "UMich · monthly", true, 45, 105};
inline constexpr SeriesShape kConsumerConfidence{"us/consumer-confidence", 101.5, 5.5, 1, Cadence::Monthly, "", "",
                                                 "consumer survey · monthly", true, 60, 140};
// A balance outstanding, 1.34 trillion dollars, not a monthly flow like retail sales.
inline constexpr SeriesShape kRevolvingCredit{"us/revolving-credit", 1340, 18, 1, Cadence::Monthly, "B", "$",
                                              "Fed G.19 · monthly"};
// The only quarterly row in the consumer table, so it gets a new print a third as often as its
// monthly neighbours.
inline constexpr SeriesShape kCardDelinquency{"us/card-delinquency", 3.2, 0.25, 2, Cadence::Quarterly, "%", "",
                                              "Fed · quarterly", false, 1.5};
// An annual rate in millions: 15.7 means about 1.3 million vehicles sold in the month.
inline constexpr SeriesShape kVehicleSales{"/api/panels/vehicle-sales", 15.7, 0.6, 1, Cadence::Monthly, "M", "",
                                           "BEA · monthly, SAAR", true, 9.0};
// The index is centred near zero and its swing exceeds its level, so the sign can change: −0.17 to
// 0.07 for one swing either way.
inline constexpr SeriesShape kDailySentiment{"/api/panels/daily-sentiment", -0.05, 0.12, 2, Cadence::Daily, "", "",
                                             "SF Fed · daily news sentiment"};

// Business, output and trade.
inline constexpr SeriesShape kBusinessSales{"/api/panels/business-sales", 1860, 22, 1, Cadence::Monthly, "B", "$",
                                            "Census · monthly"};
// A ratio without a unit: 1.37 means stocks worth 1.37 months of sales, about 2.5 trillion dollars
// against the 1860 billion in kBusinessSales.
inline constexpr SeriesShape kInventorySales{"/api/panels/inventory-sales", 1.37, 0.025, 2, Cadence::Monthly, "", "",
                                             "Census · monthly", false, 1.2, 1.6};
inline constexpr SeriesShape kCapacityUtilization{"/api/panels/capacity-utilization", 77.9, 1.1, 1, Cadence::Monthly,
                                                  "%", "", "Fed G.17 · monthly", true, 60, 90};
// The swing far exceeds the level, so output can be shown shrinking: one swing down is −1.1.
inline constexpr SeriesShape kIndustrialProductionYoy{"us/indpro-yoy", 0.3, 1.4, 1, Cadence::Monthly, "%", "",
                                                      "Fed G.17 · monthly, YoY"};
inline constexpr SeriesShape kIndustrialProductionMom{"us/indpro-mom", 0.1, 0.4, 1, Cadence::Monthly, "%", "",
                                                      "Fed G.17 · monthly"};
inline constexpr SeriesShape kManufacturingYoy{"us/manufacturing-yoy", 0.1, 1.3, 1, Cadence::Monthly, "%", "",
                                               "Fed G.17 · monthly, YoY"};
inline constexpr SeriesShape kMiningYoy{"us/mining-yoy", 1.5, 2.5, 1, Cadence::Monthly, "%", "",
                                        "Fed G.17 · monthly, YoY"};
inline constexpr SeriesShape kDurableGoods{"/api/panels/durable-goods", 286, 8, 1, Cadence::Monthly, "B", "$",
                                           "Census · monthly"};
inline constexpr SeriesShape kCoreCapex{"/api/panels/core-capex", 73.6, 1.2, 1, Cadence::Monthly, "B", "$",
                                        "Census · monthly"};
inline constexpr SeriesShape kConstructionSpending{"/api/panels/construction-spending", 885, 25, 1, Cadence::Monthly,
                                                   "B", "$", "Census · monthly, SAAR"};
inline constexpr SeriesShape kCorporateProfits{"/api/panels/corporate-profits", 3280, 140, 1, Cadence::Quarterly, "B",
                                               "$", "BEA · quarterly, SAAR"};
// Receipts for a single quarter, since the label has no SAAR. Corporate profits above are an
// annual rate, so 3280 there is 820 a quarter beside the 385 here.
inline constexpr SeriesShape kStateTaxReceipts{"/api/panels/state-tax-receipts", 385, 18, 1, Cadence::Quarterly, "B",
                                               "$", "Census QTAX · quarterly"};
// Equals exports less imports at their levels, 265 − 339 = −74. The three are separate shapes and
// nothing enforces the sum, so change them together. The dollar sign is in the unit, unlike the
// other dollar series, which give it separately.
inline constexpr SeriesShape kTradeBalance{"/api/panels/trade-balance", -74, 6, 1, Cadence::Monthly, "$B", "",
                                           "Census · BEA · monthly"};
inline constexpr SeriesShape kExports{"us/exports", 265, 5, 1, Cadence::Monthly, "$B", "", "Census · BEA · monthly"};
inline constexpr SeriesShape kImports{"us/imports", 339, 7, 1, Cadence::Monthly, "$B", "", "Census · BEA · monthly"};
inline constexpr SeriesShape kImportPrices{"us/import-prices-yoy", 1.0, 1.5, 1, Cadence::Monthly, "%", "",
                                           "BLS · monthly, YoY", false};
inline constexpr SeriesShape kFreightActivity{"/api/panels/freight-activity", 137.5, 3.0, 1, Cadence::Monthly, "", "",
                                              "BTS freight TSI · monthly"};
inline constexpr SeriesShape kTransportServices{"/api/panels/transportation-services-index", 140.2, 2.5, 1,
                                                Cadence::Monthly, "", "", "BTS TSI · monthly"};
inline constexpr SeriesShape kTruckTonnage{"us/truck-tonnage", 114.5, 2.2, 1, Cadence::Monthly, "", "",
                                           "ATA · monthly"};
// The one weekly row in the freight and trade table; 226K is the carloads of a week, not of a
// month.
inline constexpr SeriesShape kRailCarloads{"us/rail-carloads", 226, 9, 1, Cadence::Weekly, "K", "", "AAR · weekly",
                                           true, 150};
// Housing.
inline constexpr SeriesShape kHousingStarts{"us/housing-starts", 1350, 80, 0, Cadence::Monthly, "K", "",
                                            "Census · monthly, SAAR"};
inline constexpr SeriesShape kNewHomeSales{"us/new-home-sales", 680, 45, 0, Cadence::Monthly, "K", "",
                                           "Census · monthly, SAAR"};
// In millions, while starts and new home sales are in thousands: 4.1M is 4100K, about six times
// the 680K of new homes. Convert before comparing or adding them.
inline constexpr SeriesShape kExistingHomeSales{"us/existing-home-sales", 4.1, 0.2, 2, Cadence::Monthly, "M", "",
                                                "NAR · monthly, SAAR"};

// The WEI is scaled to match four-quarter GDP growth, so 2.1 reads as growth of about 2.1% even
// though the unit is empty.
inline constexpr SeriesShape kWeeklyActivity{"/api/panels/weekly-activity", 2.1, 0.7, 2, Cadence::Weekly, "", "",
                                             "NY Fed WEI · weekly"};

}  // namespace veltrane::standin::usmacro
