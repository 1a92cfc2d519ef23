/*
 * Exposes panel opening as methods that can be called by name at run time. A caller starts from a
 * kind's stem, panelKindSlot turns it into a name such as onAddVolTermPanel, and Qt's meta-object
 * system resolves that string to the method here. The create methods return the dock to callers
 * that need it, while the onAdd methods return nothing. The main window, held by reference, is the
 * only state. Because the link is a string, a renamed method or stem still compiles, and the
 * mismatch shows up only when the call is made.
 */
#pragma once

// The add-panel slots of the panel kinds (the table in PanelKinds.cpp), one per kind, and
// the creators of the kinds whose docks are reached by name. Each is the same one line
// over the table, so they live here rather than on the window. Held by the main window,
// whose add-panel calls (the Add Panel menu, the workspace restore, the commands, the
// self-test) find them among its slot hosts.

#include <QObject>

namespace ads {
// Only pointers to the dock type appear below, so a declaration suffices and the docking headers
// stay out of whatever includes this.
class CDockWidget;
}

namespace veltrane {

class MainShellWindow;

// Q_OBJECT and the QObject base make moc record the Q_INVOKABLE methods. A new method declared
// without Q_INVOKABLE would compile and could be called directly, but a lookup by name would not
// find it.
class PanelKindSlots : public QObject {
    Q_OBJECT
public:
    // Explicit, so a window is not silently converted into a slot host. The window is kept by
    // reference, so it must outlive this object.
    explicit PanelKindSlots(MainShellWindow& shell);

    // The creators of the link-group kinds and of the docks whose panels come later.
    Q_INVOKABLE ads::CDockWidget* createPeerComparisonDock();
    // This row carries both kKindLinkGroups and kKindLinkMenu, as do Fundamentals, AnalystRatings,
    // WikiBuzz and SecurityMaster.
    Q_INVOKABLE ads::CDockWidget* createCotReportDock();
    Q_INVOKABLE ads::CDockWidget* createFundamentalsDock();
    // Follows its link group like its neighbours, but its row has no kKindLinkMenu; PeerComparison
    // is the same.
    Q_INVOKABLE ads::CDockWidget* createFilingDiffDock();
    Q_INVOKABLE ads::CDockWidget* createAnalystRatingsDock();
    Q_INVOKABLE ads::CDockWidget* createWikiBuzzDock();
    Q_INVOKABLE ads::CDockWidget* createSecurityMasterDock();
    // From here down the creators belong to rows flagged kKindCreator, whose titles and object
    // names are set by the creator. The creators above belong to the link-group rows, which do not
    // have that flag.
    Q_INVOKABLE ads::CDockWidget* createCorrelatedMarketsDock();
    Q_INVOKABLE ads::CDockWidget* createDarkPoolDock();
    Q_INVOKABLE ads::CDockWidget* createInstitutionalOwnershipDock();
    Q_INVOKABLE ads::CDockWidget* createMarketBoardDock();
    Q_INVOKABLE ads::CDockWidget* createInsiderActivityDock();
    Q_INVOKABLE ads::CDockWidget* createPennyScannerDock();
    Q_INVOKABLE ads::CDockWidget* createHaltsDock();
    Q_INVOKABLE ads::CDockWidget* createCatalystFeedDock();
    Q_INVOKABLE ads::CDockWidget* createIntelScreenDock();
    Q_INVOKABLE ads::CDockWidget* createShortVolumeDock();
    // The row names "regsho-panel" itself, because the stem RegSho would otherwise give
    // "reg-sho-panel".
    Q_INVOKABLE ads::CDockWidget* createRegShoDock();
    Q_INVOKABLE ads::CDockWidget* createFtdDock();
    Q_INVOKABLE ads::CDockWidget* createEnergyDock();
    Q_INVOKABLE ads::CDockWidget* createRecessionDock();
    Q_INVOKABLE ads::CDockWidget* createCapitalReturnsDock();
    Q_INVOKABLE ads::CDockWidget* createIpoPipelineDock();
    Q_INVOKABLE ads::CDockWidget* createFederalDebtCostDock();
    Q_INVOKABLE ads::CDockWidget* createMmfMonitorDock();
    Q_INVOKABLE ads::CDockWidget* createCorpActionsFeedDock();
    // Opens the kind's dock, or brings it forward.
    Q_INVOKABLE void onAddOverviewPanel();
    Q_INVOKABLE void onAddNotesPanel();
    Q_INVOKABLE void onAddVolumeProfilePanel();
    Q_INVOKABLE void onAddOptionsGreeksPanel();
    // The row has kKindPositionsFirst: its window takes the Positions model, which is null unless
    // that panel exists, so Positions is opened before this dock.
    Q_INVOKABLE void onAddRiskDashboardPanel();
    Q_INVOKABLE void onAddVolSurfacePanel();
    Q_INVOKABLE void onAddNewsFeedPanel();
    // Kept under the key "correlation" rather than "correlationMatrix". Other rows use that key as
    // their tab anchor.
    Q_INVOKABLE void onAddCorrelationMatrixPanel();
    Q_INVOKABLE void onAddSessionStatsPanel();
    Q_INVOKABLE void onAddPnlStripPanel();
    Q_INVOKABLE void onAddVolConePanel();
    Q_INVOKABLE void onAddBacktestResultsPanel();
    Q_INVOKABLE void onAddCurrencyStrengthPanel();
    // One of the kKindNoKey rows: panelKindKey returns an empty string for it, so an open dock is
    // brought forward directly and not through a key.
    Q_INVOKABLE void onAddCryptoFundingPanel();
    Q_INVOKABLE void onAddDeribitOptionsPanel();
    Q_INVOKABLE void onAddCryptoOiPanel();
    Q_INVOKABLE void onAddGridLmpPanel();
    Q_INVOKABLE void onAddFxMatrixPanel();
    Q_INVOKABLE void onAddSectorRotationPanel();
    Q_INVOKABLE void onAddStablecoinPegPanel();
    Q_INVOKABLE void onAddEtfFlowsPanel();
    Q_INVOKABLE void onAddStockScorecardPanel();
    Q_INVOKABLE void onAddStockScreenerPanel();
    Q_INVOKABLE void onAddCorporateBlueprintPanel();
    Q_INVOKABLE void onAddFinancialsSheetPanel();
    Q_INVOKABLE void onAddCreditSpreadsPanel();
    Q_INVOKABLE void onAddPredictionMarketsPanel();
    Q_INVOKABLE void onAddShortInterestPanel();
    Q_INVOKABLE void onAddFundBrowserPanel();
    Q_INVOKABLE void onAddPeerComparisonPanel();
    Q_INVOKABLE void onAddPutCallRatioPanel();
    Q_INVOKABLE void onAddCotReportPanel();
    Q_INVOKABLE void onAddFedFundingPanel();
    Q_INVOKABLE void onAddTreasuryFiscalPanel();
    // The stem and the window class differ here: the row names ChokepointMonitorWindow where the
    // stem would give ChokepointWindow.
    Q_INVOKABLE void onAddChokepointPanel();
    Q_INVOKABLE void onAddFundamentalsPanel();
    Q_INVOKABLE void onAddFilingDiffPanel();
    Q_INVOKABLE void onAddMarketMonitorPanel();
    Q_INVOKABLE void onAddFdaCatalystPanel();
    Q_INVOKABLE void onAddAnalystRatingsPanel();
    Q_INVOKABLE void onAddVolTermPanel();
    Q_INVOKABLE void onAddCentralBankPanel();
    Q_INVOKABLE void onAddRegulatoryPanel();
    // Shares the title "Bank Stress" with BankFinancials, so a title does not identify a kind;
    // stems, keys and object names do.
    Q_INVOKABLE void onAddBankStressPanel();
    Q_INVOKABLE void onAddHousingPanel();
    Q_INVOKABLE void onAddIntlMacroPanel();
    Q_INVOKABLE void onAddCdsPanel();
    Q_INVOKABLE void onAddBrazilFocusPanel();
    Q_INVOKABLE void onAddTipsBreakevenPanel();
    Q_INVOKABLE void onAddEuMacroPanel();
    Q_INVOKABLE void onAddFinancialStressPanel();
    Q_INVOKABLE void onAddEconSurprisePanel();
    Q_INVOKABLE void onAddInflationMonitorPanel();
    Q_INVOKABLE void onAddTreasuryAuctionsPanel();
    Q_INVOKABLE void onAddNyFedRrpPanel();
    Q_INVOKABLE void onAddNetLiquidityPanel();
    Q_INVOKABLE void onAddBankCreditPanel();
    Q_INVOKABLE void onAddLoanDelinquencyPanel();
    Q_INVOKABLE void onAddMoneySupplyPanel();
    Q_INVOKABLE void onAddFxSwapLinesPanel();
    Q_INVOKABLE void onAddGdpNowcastPanel();
    Q_INVOKABLE void onAddNationalActivityPanel();
    Q_INVOKABLE void onAddDebtCompositionPanel();
    Q_INVOKABLE void onAddTreasuryBuybacksPanel();
    Q_INVOKABLE void onAddJoblessClaimsPanel();
    Q_INVOKABLE void onAddConsumerPulsePanel();
    Q_INVOKABLE void onAddIndustrialProductionPanel();
    Q_INVOKABLE void onAddProductSuppliedPanel();
    Q_INVOKABLE void onAddActivistStakesPanel();
    Q_INVOKABLE void onAddBusinessPulsePanel();
    Q_INVOKABLE void onAddBankFinancialsPanel();
    Q_INVOKABLE void onAddConfidenceHeatmapPanel();
    Q_INVOKABLE void onAddOecdCliPanel();
    Q_INVOKABLE void onAddOpexPanel();
    Q_INVOKABLE void onAddWikiBuzzPanel();
    Q_INVOKABLE void onAddSecurityMasterPanel();
    Q_INVOKABLE void onAddMacroDashboardPanel();
    Q_INVOKABLE void onAddYieldCurvePanel();
    Q_INVOKABLE void onAddWalkForwardPanel();
    Q_INVOKABLE void onAddEarningsCalendarPanel();
    Q_INVOKABLE void onAddAggregateGreeksPanel();
    Q_INVOKABLE void onAddSymbolProfilePanel();
    // The capitals in the method name must follow the stem VolSurface3D exactly, since the slot
    // name is the stem pasted between "onAdd" and "Panel".
    Q_INVOKABLE void onAddVolSurface3DPanel();
    Q_INVOKABLE void onAddSymbolComparePanel();
    Q_INVOKABLE void onAddTradeIdeaPanel();
    Q_INVOKABLE void onAddOptionsPayoffPanel();
    Q_INVOKABLE void onAddPairSpreadPanel();
    Q_INVOKABLE void onAddMonteCarloPanel();
    Q_INVOKABLE void onAddSRDetectorPanel();
    Q_INVOKABLE void onAddRiskOfRuinPanel();
    Q_INVOKABLE void onAddCointegrationPanel();
    Q_INVOKABLE void onAddRegimeClassifierPanel();
    Q_INVOKABLE void onAddHurstDfaPanel();
    Q_INVOKABLE void onAddVolForecastPanel();
    Q_INVOKABLE void onAddNewsAlerterPanel();
    Q_INVOKABLE void onAddTwapSlicerPanel();
    Q_INVOKABLE void onAddGrangerPanel();
    Q_INVOKABLE void onAddPatternRecognitionPanel();
    Q_INVOKABLE void onAddConcentrationRiskPanel();
    Q_INVOKABLE void onAddAnchoredVwapPanel();
    Q_INVOKABLE void onAddKalmanHedgePanel();
    Q_INVOKABLE void onAddFftPeriodogramPanel();
    Q_INVOKABLE void onAddBetaDeltaPanel();
    Q_INVOKABLE void onAddRegressionChannelPanel();
    Q_INVOKABLE void onAddCusumPanel();
    Q_INVOKABLE void onAddTradePlanPanel();
    Q_INVOKABLE void onAddAnomalyDetectorPanel();
    Q_INVOKABLE void onAddGreeksSlidePanel();
    Q_INVOKABLE void onAddHmmRegimePanel();
    Q_INVOKABLE void onAddFibonacciPanel();
    Q_INVOKABLE void onAddCorrNetPanel();
    Q_INVOKABLE void onAddSqueezePanel();
    Q_INVOKABLE void onAddPivotPointsPanel();
    Q_INVOKABLE void onAddCvdPanel();
    Q_INVOKABLE void onAddDonchianPanel();
    Q_INVOKABLE void onAddIchimokuPanel();
    Q_INVOKABLE void onAddWilliamsRPanel();
    Q_INVOKABLE void onAddObvPanel();
    Q_INVOKABLE void onAddChoppinessPanel();
    Q_INVOKABLE void onAddDailyBriefingPanel();
    // The only kind handed the paper trading engine and the Alerts model, both after the engine
    // handle, following the order of the PanelInput bits.
    Q_INVOKABLE void onAddMorningPacketPanel();
    Q_INVOKABLE void onAddMarketInternalsPanel();
    Q_INVOKABLE void onAddLogViewerPanel();
    Q_INVOKABLE void onAddYieldSpreadPanel();
    Q_INVOKABLE void onAddBetaTrackerPanel();
    Q_INVOKABLE void onAddSlippageAnalyzerPanel();
    Q_INVOKABLE void onAddSectorTreemapPanel();
    Q_INVOKABLE void onAddTodHeatmapPanel();
    Q_INVOKABLE void onAddPreMarketScannerPanel();
    Q_INVOKABLE void onAddCorrelatedMarketsPanel();
    Q_INVOKABLE void onAddDarkPoolPanel();
    Q_INVOKABLE void onAddInstitutionalOwnershipPanel();
    Q_INVOKABLE void onAddMarketBoardPanel();
    Q_INVOKABLE void onAddInsiderActivityPanel();
    Q_INVOKABLE void onAddPennyScannerPanel();
    Q_INVOKABLE void onAddHaltsPanel();
    Q_INVOKABLE void onAddCatalystFeedPanel();
    Q_INVOKABLE void onAddIntelScreenPanel();
    Q_INVOKABLE void onAddShortVolumePanel();
    Q_INVOKABLE void onAddRegShoPanel();
    Q_INVOKABLE void onAddFtdPanel();
    Q_INVOKABLE void onAddEnergyPanel();
    Q_INVOKABLE void onAddRecessionPanel();
    Q_INVOKABLE void onAddCapitalReturnsPanel();
    Q_INVOKABLE void onAddIpoPipelinePanel();
    Q_INVOKABLE void onAddFederalDebtCostPanel();
    Q_INVOKABLE void onAddMmfMonitorPanel();
    Q_INVOKABLE void onAddCorpActionsFeedPanel();
    Q_INVOKABLE void onAddRiskParityPanel();
    Q_INVOKABLE void onAddWatchlistFilterPanel();
    // The stem is StatArbScanner but the key is "statArb", which TradeIdea uses as its tab anchor.
    Q_INVOKABLE void onAddStatArbScannerPanel();

private:
    // A reference cannot be null or pointed at another window later, so one slot host serves one
    // window for its whole life.
    MainShellWindow& shell_;
};

} // namespace veltrane
