// The trend graph: the page view and the overview, drawn from the stored samples.
#pragma once

void DrawGraphPage();
void RedrawGraphPage();
void PlotPageSample(int i);
void DrawOverview();
void PlotOverviewSample(int r);
// The overview's grid step c, label step b and plotting step f for a sample count.
struct OverviewSteps {
  int Grid, Label, Plot;
};
OverviewSteps OverviewStepsFor(float sampleCount);
