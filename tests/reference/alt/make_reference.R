# Reference values of the accelerated-life fits (tests/reference/alt).
# R with Debian's r-cran-survival; run `Rscript make_reference.R` in this
# folder. Writes the data sets (*.csv) and alt.tsv; README.md says how each
# value is made and to how many digits it is trusted.
suppressPackageStartupMessages(library(survival))
data(reliability, package = "survival")

kelvin <- function(celsius) celsius + 273.15
ctl <- survreg.control(rel.tolerance = 1e-12, toler.chol = 1e-15, maxiter = 200)
z90 <- qnorm(0.95)
out <- data.frame(dataset = character(), model = character(), dist = character(),
                  quantity = character(), value = character(), stringsAsFactors = FALSE)
put <- function(dataset, model, dist, quantity, value) {
  out[nrow(out) + 1, ] <<- list(dataset, model, dist, quantity, sprintf("%.15g", value))
}

# A data set as stress columns and lower,upper,count (an empty upper is a
# suspension, an empty lower a left-censored unit, equal ends a failure).
write_data <- function(file, stress, lower, upper, count) {
  f <- function(v) ifelse(is.na(v), "", sprintf("%.15g", v))
  d <- data.frame(stress, lower = f(lower), upper = f(upper), count = count)
  write.csv(d, file, row.names = FALSE, quote = FALSE)
}

# The survreg fit of one case and what the library reports of it: the
# coefficients with 90 % bounds, the spread, the log-likelihood, and at the
# use stress the life, the mean, B10 and B50, the reliability at `at`, and the
# acceleration factor of the first level against the use stress.
surv_case <- function(dataset, model, dist, formula, data, use, first, at, sign = NULL) {
  if (is.null(data$w)) data$w <- 1
  fit <- survreg(formula, data = data, dist = dist, weights = w, control = ctl)
  if (fit$iter >= ctl$maxiter) stop("no convergence: ", dataset, " ", model, " ", dist)
  b <- coef(fit)
  V <- vcov(fit)
  k <- length(b)
  if (is.null(sign)) sign <- rep(1, k - 1)
  names <- c("a", model_coefficients[[model]])
  for (i in seq_len(k)) {
    s <- if (i == 1) 1 else sign[i - 1]
    se <- sqrt(V[i, i])
    put(dataset, model, dist, names[i], s * b[i])
    put(dataset, model, dist, paste0(names[i], ".lower"), s * b[i] - z90 * se)
    put(dataset, model, dist, paste0(names[i], ".upper"), s * b[i] + z90 * se)
  }
  has_spread <- dist != "exponential"
  sigma <- fit$scale
  if (has_spread) {
    se <- sqrt(V[k + 1, k + 1])
    if (dist == "weibull") {
      put(dataset, model, dist, "shape", 1 / sigma)
      put(dataset, model, dist, "shape.lower", exp(-log(sigma) - z90 * se))
      put(dataset, model, dist, "shape.upper", exp(-log(sigma) + z90 * se))
    } else {
      put(dataset, model, dist, "sigma", sigma)
      put(dataset, model, dist, "sigma.lower", exp(log(sigma) - z90 * se))
      put(dataset, model, dist, "sigma.upper", exp(log(sigma) + z90 * se))
    }
  }
  put(dataset, model, dist, "loglik", fit$loglik[2])
  # The design row and offset of a stress.
  row_of <- function(newdata) {
    tt <- delete.response(terms(fit))
    mf <- model.frame(tt, newdata)
    off <- model.offset(mf)
    list(x = as.vector(model.matrix(tt, mf)), off = if (is.null(off)) 0 else off)
  }
  full <- function(g) if (has_spread) c(g, 0) else g
  Vf <- if (has_spread) V else V[1:k, 1:k, drop = FALSE]
  r <- row_of(use)
  eta <- sum(b * r$x) + r$off
  g <- full(r$x)
  bounded <- function(name, value, grad) {
    se <- sqrt(as.numeric(t(grad) %*% Vf %*% grad))
    put(dataset, model, dist, paste0("use.", name), exp(value))
    put(dataset, model, dist, paste0("use.", name, ".lower"), exp(value - z90 * se))
    put(dataset, model, dist, paste0("use.", name, ".upper"), exp(value + z90 * se))
  }
  bounded("life", eta, g)
  zq <- function(p) if (dist == "weibull" || dist == "exponential") log(-log1p(-p)) else qnorm(p)
  for (p in c(10, 50)) {
    gp <- g
    if (has_spread) gp[k + 1] <- sigma * zq(p / 100)
    bounded(paste0("B", p), eta + sigma * zq(p / 100), gp)
  }
  gm <- g
  if (dist == "weibull") {
    gm[k + 1] <- digamma(1 + sigma) * sigma
    bounded("mean", eta + lgamma(1 + sigma), gm)
  } else if (dist == "lognormal") {
    gm[k + 1] <- sigma^2
    bounded("mean", eta + sigma^2 / 2, gm)
  } else {
    bounded("mean", eta, gm)
  }
  zt <- (log(at) - eta) / sigma
  gz <- -g / sigma
  if (has_spread) gz[k + 1] <- -zt
  sez <- sqrt(as.numeric(t(gz) %*% Vf %*% gz))
  S <- function(z) if (dist == "lognormal") pnorm(z, lower.tail = FALSE) else exp(-exp(z))
  put(dataset, model, dist, "use.R", S(zt))
  put(dataset, model, dist, "use.R.lower", S(zt + z90 * sez))
  put(dataset, model, dist, "use.R.upper", S(zt - z90 * sez))
  r1 <- row_of(first)
  ga <- full(r$x - r1$x)
  bounded("AF", eta - (sum(b * r1$x) + r1$off), ga)
  fit
}

model_coefficients <- list(arrhenius = "b", eyring = "b", power = "n", exponential = "b",
                           peck = c("phi", "b"), tnt = c("B", "n"), loglinear = c("b1", "b2"))

# The fits of each level alone, the common-shape model (a location of each
# level's own, one scale) and the joint fit on the levels with two failures
# or more: the log-likelihoods of the two tests.
level_tests <- function(dataset, model, dist, formula, data, level) {
  keep <- ave(data$status, level, FUN = sum) >= 2
  d <- data[keep, ]
  lev <- factor(level[keep])
  own <- 0
  for (l in levels(lev)) {
    f <- survreg(Surv(time, status) ~ 1, data = d[lev == l, ], dist = dist, control = ctl)
    put(dataset, model, dist, paste0("level.loglik.", l), f$loglik[2])
    own <- own + f$loglik[2]
  }
  common <- survreg(Surv(time, status) ~ lev, data = d, dist = dist, control = ctl)
  joint <- survreg(formula, data = d, dist = dist, control = ctl)
  put(dataset, model, dist, "levels.loglik", own)
  put(dataset, model, dist, "common.loglik", common$loglik[2])
  put(dataset, model, dist, "subset.loglik", joint$loglik[2])
}

# --- imotor: motor insulation at 150, 170, 190, 220 C (Nelson's Class-B data
# as shipped with survival), Arrhenius; use at 130 C.
im <- imotor
im$T <- kelvin(im$temp)
write_data("imotor.csv", data.frame(temperature = im$temp), im$time, ifelse(im$status == 1, im$time, NA),
           rep(1, nrow(im)))
for (dist in c("weibull", "lognormal", "exponential")) {
  surv_case("imotor", "arrhenius", dist, Surv(time, status) ~ I(1 / T), im,
            data.frame(T = kelvin(130)), data.frame(T = kelvin(220)), 20000)
}
for (dist in c("weibull", "lognormal"))
  level_tests("imotor", "arrhenius", dist, Surv(time, status) ~ I(1 / T), im, im$temp)
# Eyring's relationship takes the temperature in kelvin too: ln L = -ln T + a + b/T.
for (dist in c("weibull", "lognormal", "exponential")) {
  surv_case("imotor", "eyring", dist, Surv(time, status) ~ I(1 / T) + offset(-log(T)), im,
            data.frame(T = kelvin(130)), data.frame(T = kelvin(220)), 20000)
}

# --- capacitor: glass capacitors at two temperatures and four voltages;
# temperature-non-thermal (1/T, ln V), Peck's form (1/T, 1/V) and the
# log-linear model of T and V as they are; use at 150 C, 150 V.
cp <- capacitor
cp$T <- kelvin(cp$temperature)
write_data("capacitor.csv", data.frame(temperature = cp$temperature, voltage = cp$voltage), cp$time,
           ifelse(cp$status == 1, cp$time, NA), rep(1, nrow(cp)))
use <- data.frame(T = kelvin(150), voltage = 150, temperature = 150)
first <- data.frame(T = kelvin(180), voltage = 350, temperature = 180)
for (dist in c("weibull", "lognormal", "exponential")) {
  surv_case("capacitor", "tnt", dist, Surv(time, status) ~ I(1 / T) + log(voltage), cp, use, first, 3000,
            sign = c(1, -1))
  surv_case("capacitor", "peck", dist, Surv(time, status) ~ I(1 / T) + I(1 / voltage), cp, use, first, 3000)
  surv_case("capacitor", "loglinear", dist, Surv(time, status) ~ T + voltage, cp, use, first, 3000)
}

# --- ifluid: insulating fluid at five voltages (kV), all failed; the inverse
# power law, the exponential relationship and Eyring's; use at 20 kV.
fl <- ifluid
fl$status <- 1
write_data("ifluid.csv", data.frame(voltage = fl$voltage), fl$time, fl$time, rep(1, nrow(fl)))
for (dist in c("weibull", "lognormal", "exponential")) {
  surv_case("ifluid", "power", dist, Surv(time, status) ~ log(voltage), fl,
            data.frame(voltage = 20), data.frame(voltage = 38), 1000, sign = -1)
  surv_case("ifluid", "exponential", dist, Surv(time, status) ~ voltage, fl,
            data.frame(voltage = 20), data.frame(voltage = 38), 1000)
  surv_case("ifluid", "eyring", dist, Surv(time, status) ~ I(1 / voltage) + offset(-log(voltage)), fl,
            data.frame(voltage = 20), data.frame(voltage = 38), 1000)
}
for (dist in c("weibull", "lognormal"))
  level_tests("ifluid", "power", dist, Surv(time, status) ~ log(voltage), fl, fl$voltage)

# --- generated: Weibull-Arrhenius units at 60, 80, 100, 120 C (shape 2,
# eta = exp(-12 + 7000 / T)), every kind of observation: the 60 C units
# inspected every 4000 h (intervals, the first left-censored), the others
# exact, each level ended at 20000 h, equal observations merged into counts.
set.seed(20261226)
temps <- rep(c(60, 80, 100, 120), each = 25)
eta <- exp(-12 + 7000 / kelvin(temps))
life <- signif(rweibull(length(temps), shape = 2, scale = eta), 15)
lower <- upper <- life
cens <- life > 20000
lower[cens] <- 20000
upper[cens] <- NA
insp <- temps == 60 & !cens
upper[insp] <- ceiling(life[insp] / 4000) * 4000
lower[insp] <- upper[insp] - 4000
lower[insp & lower == 0] <- NA
key <- paste(temps, lower, upper)
first_of <- !duplicated(key)
counts <- as.vector(table(key)[key[first_of]])
g <- data.frame(temp = temps[first_of], lower = lower[first_of], upper = upper[first_of], count = counts)
write_data("generated.csv", data.frame(temperature = g$temp), g$lower, g$upper, g$count)
g$T <- kelvin(g$temp)
g$l <- ifelse(is.na(g$lower), NA, g$lower)
g$u <- g$upper
g$w <- g$count
for (dist in c("weibull", "lognormal", "exponential")) {
  fit <- surv_case("generated", "arrhenius", dist, Surv(l, u, type = "interval2") ~ I(1 / T), g,
                   data.frame(T = kelvin(40)), data.frame(T = kelvin(120)), 50000)
}

# --- the normal distribution with mean exp(a + b/T) (no survreg form):
# direct maximisation of its log-likelihood on imotor, from the log-normal
# fit, by nlminb at tight tolerances with the analytic gradient, on
# coordinates (a + b c, b d, ln sd) with x = 1/T centred by c and scaled by
# d, then Newton's steps; the Hessian by optimHess (central differences of
# the analytic gradient), the covariance its inverse.
xc <- mean(1 / im$T)
xd <- sd(1 / im$T)
xs <- (1 / im$T - xc) / xd
ll_normal <- function(th) {
  mu <- exp(th[1] + th[2] * xs)
  sd <- exp(th[3])
  z <- (im$time - mu) / sd
  sum(ifelse(im$status == 1, dnorm(z, log = TRUE) - th[3], pnorm(z, lower.tail = FALSE, log.p = TRUE)))
}
gr_normal <- function(th) {
  mu <- exp(th[1] + th[2] * xs)
  sd <- exp(th[3])
  z <- (im$time - mu) / sd
  hz <- exp(dnorm(z, log = TRUE) - pnorm(z, lower.tail = FALSE, log.p = TRUE))
  dmu <- ifelse(im$status == 1, z / sd, hz / sd)
  ds <- ifelse(im$status == 1, z^2 - 1, z * hz)
  c(sum(dmu * mu), sum(dmu * mu * xs), sum(ds))
}
ln <- survreg(Surv(time, status) ~ xs, data = data.frame(im, xs = xs), dist = "lognormal", control = ctl)
start <- c(coef(ln), log(2000))
opt <- nlminb(start, function(th) -ll_normal(th), function(th) -gr_normal(th),
              control = list(rel.tol = 1e-15, x.tol = 1e-14, iter.max = 5000, eval.max = 10000))
th <- opt$par
hess <- function(th) optimHess(th, ll_normal, gr_normal, control = list(ndeps = rep(1e-4, 3)))
for (i in 1:5) th <- th - solve(hess(th), gr_normal(th))
if (max(abs(gr_normal(th))) > 1e-8) stop("the normal fit did not settle")
V <- solve(-hess(th))
put("imotor", "arrhenius", "normal", "a", th[1] - th[2] * xc / xd)
put("imotor", "arrhenius", "normal", "b", th[2] / xd)
put("imotor", "arrhenius", "normal", "sd", exp(th[3]))
put("imotor", "arrhenius", "normal", "loglik", ll_normal(th))
xu <- (1 / kelvin(130) - xc) / xd
eta <- th[1] + th[2] * xu
g <- c(1, xu, 0)
se <- sqrt(as.numeric(t(g) %*% V %*% g))
put("imotor", "arrhenius", "normal", "use.life", exp(eta))
put("imotor", "arrhenius", "normal", "use.life.lower", exp(eta - z90 * se))
put("imotor", "arrhenius", "normal", "use.life.upper", exp(eta + z90 * se))


# --- likelihood-ratio bounds on imotor, Weibull-Arrhenius: the profile
# log-likelihood written in R on x = 1/T centred and scaled, the other
# coordinates maximised by nlminb (relative tolerance 1e-15) from the last
# point, each end by uniroot (tolerance 1e-12) of 2 (max - profile) =
# qchisq(0.9, 1): a, b, the shape, and the life and B10 at 130 C.
xc <- mean(1 / im$T)
xd <- sd(1 / im$T)
xw <- (1 / im$T - xc) / xd
yw <- log(im$time)
ll_weibull <- function(b0, b1, ls) {
  z <- (yw - b0 - b1 * xw) / exp(ls)
  sum(ifelse(im$status == 1, z - exp(z) - ls - yw, -exp(z)))
}
wf <- survreg(Surv(time, status) ~ xw, data = data.frame(im, xw = xw), dist = "weibull", control = ctl)
hat <- c(coef(wf), log(wf$scale))
ll_max <- ll_weibull(hat[1], hat[2], hat[3])
crit <- qchisq(0.9, 1) / 2
xu <- (1 / kelvin(130) - xc) / xd
zp10 <- log(-log(0.9))
profiles <- list(
  # each: the full coordinates from psi and the two free ones, the free ones' start
  a = list(full = function(psi, v) c(psi + v[1] * xc / xd, v[1], v[2]), start = hat[2:3],
           value = hat[1] - hat[2] * xc / xd),
  b = list(full = function(psi, v) c(v[1], psi * xd, v[2]), start = hat[c(1, 3)], value = hat[2] / xd),
  shape = list(full = function(psi, v) c(v[1], v[2], -log(psi)), start = hat[1:2], value = exp(-hat[3])),
  life = list(full = function(psi, v) c(log(psi) - v[1] * xu, v[1], v[2]), start = hat[2:3],
              value = exp(hat[1] + hat[2] * xu)),
  B10 = list(full = function(psi, v) c(log(psi) - v[1] * xu - exp(v[2]) * zp10, v[1], v[2]), start = hat[2:3],
             value = exp(hat[1] + hat[2] * xu + exp(hat[3]) * zp10))
)
for (name in names(profiles)) {
  pr <- profiles[[name]]
  warm <- pr$start
  profile <- function(psi) {
    o <- nlminb(warm, function(v) { u <- pr$full(psi, v); -ll_weibull(u[1], u[2], u[3]) },
                control = list(rel.tol = 1e-15, x.tol = 1e-13, iter.max = 2000, eval.max = 4000))
    warm <<- o$par
    -o$objective
  }
  f <- function(psi) profile(psi) - (ll_max - crit)
  v <- pr$value
  step <- if (name %in% c("a")) 1 else if (name == "b") 500 else v * 0.1
  lo <- v - step
  while (f(lo) > 0) lo <- lo - step
  warm <- pr$start
  lower <- uniroot(f, c(lo, v), tol = 1e-12)$root
  warm <- pr$start
  hi <- v + step
  while (f(hi) > 0) hi <- hi + step
  warm <- pr$start
  upper <- uniroot(f, c(v, hi), tol = 1e-12)$root
  put("imotor", "arrhenius", "weibull", paste0("lr.", name), v)
  put("imotor", "arrhenius", "weibull", paste0("lr.", name, ".lower"), lower)
  put("imotor", "arrhenius", "weibull", paste0("lr.", name, ".upper"), upper)
}

write.table(out, "alt.tsv", sep = "\t", quote = FALSE, row.names = FALSE)
