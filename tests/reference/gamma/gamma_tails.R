# Reference values of the gamma model's unreliability, P(k, t / theta) at
# theta = 1, from R's pgamma (Debian r-base-core), as the rows of the C++
# table in tests/analysis/general_models_test.cpp (shape, time, F): shapes
# from 0.3 to 150 and times from far below the shape to far above it, on
# both sides of t = k + 1 and of a shape of 100.
#     Rscript tests/reference/gamma/gamma_tails.R
shapes <- c(0.3, 1, 2.7, 40, 99.5, 150)
for (k in shapes) {
  for (f in c(1e-4, 0.01, 0.5, 0.9, 1.1, 1.6, 3, 8)) {
    t <- f * max(k, 1)
    cat(sprintf("        {%.17g, %.17g, %.17g},\n", k, t, pgamma(t, shape = k, scale = 1)))
  }
}
