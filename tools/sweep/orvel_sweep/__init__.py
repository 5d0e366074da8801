"""Parameter sweeps over a model program: cases, runs, metrics, reports."""
