# Weibull maximum-likelihood estimates of small samples, failures and
# suspensions, by the root of the shape equation
#   g(b) = sum t^b ln t / sum t^b - 1/b - mean of ln t over the failures
# (uniroot at tol 1e-15 on a bracket of sign change), the scale then
# (sum t^b / r)^(1/b), taken in logarithms. Samples of three to twelve units whose shapes run
# from 0.4 to 14, in which the last step of a shape solver has to be kept.
# Writes weibull_small_mle.tsv: sample, times (";"), failed (";"), scale,
# shape, and the residual of the equation at the root.
#   Rscript weibull_small_mle.R
samples <- list(
  list(t = c(10, 20, 35), f = c(1, 1, 0)),
  list(t = c(3.1, 4.7, 5.2, 5.9, 8.8), f = c(1, 0, 1, 1, 0)),
  list(t = c(101, 102.5, 103, 104.2, 106), f = c(1, 1, 1, 1, 1)),
  list(t = c(0.5, 7, 40, 41, 300, 900, 1500), f = c(1, 1, 0, 1, 1, 0, 1)),
  list(t = c(12, 15, 17, 21, 22, 30, 31, 33, 40, 52, 60, 61), f = c(1, 1, 0, 1, 1, 0, 1, 1, 0, 1, 0, 1)),
  list(t = c(99.2, 99.9, 100.1, 100.4), f = c(1, 1, 1, 0)),
  list(t = c(1e-3, 2e-2, 0.5, 3, 9), f = c(1, 0, 1, 1, 1))
)
root <- function(t, f) {
  x <- log(t); top <- max(x); x <- x - top
  g <- function(b) { e <- exp(b * x); sum(e * x) / sum(e) - 1 / b - mean(x[f == 1]) }
  u <- uniroot(g, c(1e-3, 1e3), tol = 1e-15, maxiter = 10000)
  b <- u$root
  # Polish by Newton's steps on g (derivative by its closed form).
  for (k in 1:5) {
    e <- exp(b * x); m <- sum(e * x) / sum(e)
    d <- sum(e * x * x) / sum(e) - m * m + 1 / b^2
    b <- b - g(b) / d
  }
  eta <- exp(top + log(sum(exp(b * x)) / sum(f)) / b)
  c(eta, b, g(b))
}
out <- data.frame(sample = integer(), times = character(), failed = character(),
                  scale = character(), shape = character(), residual = character())
for (i in seq_along(samples)) {
  s <- samples[[i]]
  r <- root(s$t, s$f)
  out[nrow(out) + 1, ] <- list(i, paste(format(s$t, digits = 17), collapse = ";"),
                              paste(s$f, collapse = ";"), sprintf("%.17g", r[1]), sprintf("%.17g", r[2]),
                              sprintf("%.3g", r[3]))
}
out$times <- gsub(" ", "", out$times)
write.table(out, "weibull_small_mle.tsv", sep = "\t", quote = FALSE, row.names = FALSE)
